// The fixed paths the program uses, home.jpg, and the program itself.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checker/check_support.h"
#include "disc/disc_paths.h"
#include "disc/photo_index.h"
#include "disc/picture_names.h"

namespace checker {
namespace {

enum class Kind { kFile, kFolder };

struct FixedPath {
  std::string relative;  // program form, backslashes
  Kind kind;
  // Used only when the path is not there as the right kind; a path that is found is reported as
  // info.
  Severity whenMissing;
  // Follows "is missing: " or its like in the message, so it is worded as what the user will meet.
  std::string consequence;
};

// The order here is the order of the report. Folders come before the files inside them, so a
// missing appendices folder is reported first and then each of its four tables as well.
std::vector<FixedPath> FixedPaths() {
  std::vector<FixedPath> paths;
  paths.push_back({std::string(kReadmeFile), Kind::kFile, Severity::kError,
                   "the Readme button hands a missing file to the shell"});
  // The setup programs are the only entries whose absence is not an error.
  for (const InstallerKind kind : {kArcExplorerSetup, kAcrobatReaderSetup}) {
    paths.push_back({InstallerRelativePath(kind), Kind::kFile, Severity::kInfo,
                     "its install button says \"File to open does not exist\""});
  }
  for (const std::string& folder : AllPublicationFolders()) {
    paths.push_back({folder, Kind::kFolder, Severity::kError,
                     "choosing it in the publications dialog shows an error"});
  }
  paths.push_back({kAppendicesFolder, Kind::kFolder, Severity::kError,
                   "none of the field-data tables can be opened"});
  for (int i = 0; i < 4; ++i) {
    paths.push_back({std::string(kAppendicesFolder) + AppendixFileName(i), Kind::kFile,
                     Severity::kError,
                     "Open in the field database hands a missing file to the shell"});
  }
  paths.push_back({std::string(kGalleryFolder) + kPhotoIndexFileName, Kind::kFile, Severity::kError,
                   "the gallery says \"Error opening file photo gallery index file\" and stays "
                   "empty"});
  paths.push_back({std::string(kHomePicture), Kind::kFile, Severity::kError,
                   "the menu window shows an error at start-up and no background"});
  return paths;
}

// The menu window loads home.jpg by the picture-name rule; the checker can
// decode only what the rule gives the JPEG decoder.
static_assert(PictureKindOfName(kHomePicture) == PictureKind::kJpeg);

// Goes further than the path test: a picture that exists can still be unreadable or damaged, and
// either is an error because the menu window needs it at start-up.
void CheckHomePicture(const std::string& root, FindingSink& out) {
  const std::string path = root + std::string(kHomePicture);
  // Silent, because CheckFixedPathsTo has already reported the missing picture.
  if (!host::FileExists(path)) return;
  std::string bytes;
  const std::string hostPath = host::MapPath(path);
  // Findings name the file as it is stored, which may differ in letter case from the name the
  // program uses.
  const std::string shown = StoredRelative(root, hostPath);
  const host::ReadStatus read = ReadFile(hostPath, bytes);
  if (!read.ok()) {
    AddUnreadable(out, shown, 0, "picture-unreadable", read, "",
                  "the menu window shows an error at start-up");
    return;
  }
  // A full decode goes through the picture data as well, where a look at the header would miss
  // damage further on.
  const JpegStatus status = DecodeJpeg(bytes, Decode::kFull);
  if (!status.ok()) {
    Add(out, Severity::kError, shown, 0, "picture-undecodable",
        "cannot be decoded (" + status.message + "): the menu window shows an error at start-up");
  }
}

}  // namespace

// Gives exactly one finding for each path: missing, present, or present under another letter case.
// Checks of the picture's content come after all of them.
void CheckFixedPathsTo(const std::string& root, FindingSink& out) {
  for (const FixedPath& fixed : FixedPaths()) {
    const std::string path = root + fixed.relative;
    const std::string shown = Shown(fixed.relative);
    const bool present =
        fixed.kind == Kind::kFile ? host::FileExists(path) : host::DirectoryExists(path);
    if (!present) {
      // Tells a wrong kind from nothing at all. A folder named home.jpg gives "is a folder, not a
      // file: " and the consequence, still under the code "path-missing".
      const bool otherKind =
          fixed.kind == Kind::kFile ? host::DirectoryExists(path) : host::FileExists(path);
      std::string what = otherKind ? (fixed.kind == Kind::kFile ? "is a folder, not a file"
                                                                : "is a file, not a folder")
                                   : "is missing";
      Add(out, fixed.whenMissing, shown, 0, "path-missing", what + ": " + fixed.consequence);
      continue;
    }
    // The lookup above also accepts a name in other letter case, so the stored spelling is
    // compared separately. A disc holding HOME.JPG passes the first test and fails this one, which
    // gives "path-case-only".
    if (StoredExactly(root, fixed.relative)) {
      Add(out, Severity::kInfo, shown, 0, "path-present", "present");
    } else {
      Add(out, Severity::kInfo, shown, 0, "path-case-only",
          "found only as " + Quoted(StoredRelative(root, host::MapPath(path))) +
              ", by a match without regard to letter case (the program finds it on every "
              "system)");
    }
  }
  CheckHomePicture(root, out);
}

// True when the file starts as a Windows program does: "MZ", and at the
// offset stored at 0x3c the "PE\0\0" signature (within the first 4 KiB, where
// every linker puts it).
bool LooksLikeWindowsProgram(const std::string& hostPath) {
  // A file that cannot be opened gives false, the same answer as one of another kind.
  host::RegularFile file;
  if (!file.Open(hostPath).ok()) return false;
  unsigned char head[4096];
  std::size_t have = 0;
  // One read may return less than was asked for, so it repeats until the buffer is full, the file
  // ends or a read fails. Only the first `have` bytes of the buffer are set.
  while (have < sizeof head) {
    std::size_t got = 0;
    if (!file.Read(head + have, sizeof head - have, got).ok() || got == 0) break;
    have += got;
  }
  // 0x40 bytes are needed to hold the offset field, which takes up 0x3c to 0x3f. The test also
  // keeps `have - 4` below from going under zero.
  if (have < 0x40 || head[0] != 'M' || head[1] != 'Z') return false;
  // The offset is little-endian: bytes 80 00 00 00 give 128. The top byte is widened first because
  // shifting 0x80 or more by 24 would not fit a signed int.
  const std::uint32_t offset = head[0x3c] | (head[0x3d] << 8) | (head[0x3e] << 16) |
                               (static_cast<std::uint32_t>(head[0x3f]) << 24);
  // Comparing with `have - 4` rather than adding to the offset avoids wrap-around when the field
  // holds a huge value. With a full buffer the largest offset accepted is 4092, whose signature
  // ends at the last byte.
  return offset <= have - 4 && head[offset] == 'P' && head[offset + 1] == 'E' &&
         head[offset + 2] == 0 && head[offset + 3] == 0;
}

// A disc may carry both programs; each is reported and then tested for what its own system needs
// to start it. Having none is only info.
void CheckProgramTo(const std::string& root, FindingSink& out) {
  bool any = false;
  for (const std::string_view name :
       {std::string_view("TesselCD"), std::string_view("TesselCD.exe")}) {
    const std::string path = root + std::string(name);
    if (!host::FileExists(path)) continue;
    any = true;
    Add(out, Severity::kInfo, std::string(name), 0, "program-present", "present");
    // Applies to the name without extension only; the .exe is judged by its header instead.
    if (name == "TesselCD" && !host::HasExecutePermission(host::MapPath(path)))
      Add(out, Severity::kWarning, std::string(name), 0, "program-not-executable",
          "the program has no execute permission: it does not start from the disc");
    if (name == "TesselCD.exe" && !LooksLikeWindowsProgram(host::MapPath(path)))
      Add(out, Severity::kWarning, std::string(name), 0, "program-not-windows",
          "not a Windows program (no MZ/PE header): autorun.inf starts it, and Windows "
          "refuses it");
  }
  if (!any)
    Add(out, Severity::kInfo, "", 0, "program-absent",
        "no program \"TesselCD\" at the root yet (the disc build puts it there)");
}

}  // namespace checker
