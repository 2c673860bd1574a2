#include "checker/check_support.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace checker {

void Add(FindingSink& out, Severity severity, std::string file, std::size_t line, std::string code,
         std::string message) {
  out.Add({severity, std::move(file), line, std::move(code), std::move(message)});
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string WithDelimiter(std::string folder) {
  if (!folder.empty() && folder.back() != host::PathDelimiter() && folder.back() != '/')
    folder += host::PathDelimiter();
  return folder;
}

std::string Shown(std::string_view relative) {
  std::string s(relative);
  std::replace(s.begin(), s.end(), '\\', '/');
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

std::string StoredRelative(const std::string& root, std::string hostPath) {
  const std::string hostRoot = host::MapPath(root);
  if (hostPath.compare(0, hostRoot.size(), hostRoot) == 0) hostPath.erase(0, hostRoot.size());
  return Shown(hostPath);
}

namespace {
std::vector<std::string_view> Components(std::string_view relative) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find('\\', start);
    if (end == std::string_view::npos) end = relative.size();
    if (end > start) parts.push_back(relative.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}
}  // namespace

bool StoredExactly(const std::string& root, std::string_view relative) {
  std::string folder = host::MapPath(root);
  std::vector<host::DirEntry> entries;
  for (const std::string_view part : Components(relative)) {
    if (!host::ListDirectory(folder, entries)) return false;
    const bool found = std::any_of(entries.begin(), entries.end(),
                                   [&](const host::DirEntry& e) { return e.name == part; });
    if (!found) return false;
    folder = WithDelimiter(std::move(folder)) + std::string(part);
  }
  return true;
}

host::ReadStatus ReadFile(const std::string& hostPath, std::string& out, std::size_t limit) {
  out.clear();
  return host::ReadWholeFile(hostPath, limit, [&](std::size_t size) {
    out.resize(size);
    return reinterpret_cast<std::uint8_t*>(out.data());
  });
}

void AddUnreadable(FindingSink& out, const std::string& shown, std::size_t line,
                   std::string unreadableCode, const host::ReadStatus& status,
                   const std::string& also, const std::string& consequence) {
  if (status.code == host::ReadStatus::Code::kNotRegular) {
    Add(out, Severity::kError, shown, line, "not-regular-file",
        "not a regular file (a named pipe, a device or a socket" + also +
            "): the program does not read it, " + consequence);
  } else {
    Add(out, Severity::kError, shown, line, std::move(unreadableCode),
        "cannot be read (" + status.Describe() + also + "): " + consequence);
  }
}

JpegStatus DecodeJpeg(const std::string& bytes, Decode depth) {
  JpegDecompressor decoder;
  JpegStatus status =
      decoder.Open(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (!status.ok() || depth == Decode::kHeader) return status;
  status = decoder.Start(depth == Decode::kEighth ? 8 : 1);
  if (!status.ok()) return status;
  const std::size_t stride = static_cast<std::size_t>(decoder.OutputWidth()) * 3;
  std::vector<std::uint8_t> pixels(stride * static_cast<std::size_t>(decoder.OutputHeight()));
  return decoder.ReadInto(pixels.data(), stride);
}

}  // namespace checker
