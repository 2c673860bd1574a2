#pragma once
// Small text helpers on the program's single-byte text.

#include <string>
#include <string_view>

#include "host/host.h"

// From the last "." after the last path delimiter to the end, dot included;
// "" when there is none.
inline std::string ExtractFileExt(std::string_view name) {
  const auto dot = name.find_last_of(".\\:/");
  if (dot == std::string_view::npos || name[dot] != '.') return {};
  return std::string(name.substr(dot));
}

inline std::string AnsiUpperCase(std::string_view text) { return host::Cp1252UpperCase(text); }

// Blanks and control characters: the characters of code 32 or less.
inline bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The text without characters of code 32 or less at either end.
inline std::string_view TrimView(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlankOrControl(text[b])) ++b;
  while (e > b && IsBlankOrControl(text[e - 1])) --e;
  return text.substr(b, e - b);
}
inline std::string Trim(std::string_view text) { return std::string(TrimView(text)); }
