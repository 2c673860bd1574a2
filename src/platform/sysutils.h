#pragma once
// Small text helpers on the program's single-byte text.

#include <string>
#include <string_view>

#include "platform/host.h"

// From the last "." after the last path delimiter to the end, dot included;
// "" when there is none.
inline std::string ExtractFileExt(std::string_view name) {
  const auto dot = name.find_last_of(".\\:/");
  if (dot == std::string_view::npos || name[dot] != '.') return {};
  return std::string(name.substr(dot));
}

inline std::string AnsiUpperCase(std::string_view text) { return host::Cp1252UpperCase(text); }

// Removes characters of code 32 or less from both ends.
inline std::string Trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return std::string(text.substr(b, e - b));
}
