#pragma once
// Which files a file list shows and in what order: the plain files of one
// folder that match a mask, sorted as a person reads them. No windows.

#include <QLocale>
#include <QString>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace filelist {

// True when `name` matches one of the ";"-separated masks ("*" any run of
// characters, "?" one character), compared without regard to case. "*" and
// "*.*" match every name.
bool MatchesMask(std::string_view name, std::string_view mask);

// The locale whose alphabetical order the list uses: the user's, or where
// the user has chosen none (the "C" or POSIX locale of a bare system),
// English, whose order is the Unicode default one.
QLocale CollationLocale();

// The key that orders a shown name without regard to case: names compare as
// their keys do. For English, and wherever the system has no collation for
// the locale, the Unicode default order for the Latin alphabet and its
// neighbours: spaces, punctuation and symbols before digits before letters,
// letters by their base letter, then unaccented before accented. For another
// locale that the C library has installed as the collation of the process,
// the C library's order for it. The same in every build, with or without ICU.
std::u32string SortKey(const QString& shown, const QLocale& collation);

// The positions in `entries` of the entries the list shows, in the order it
// shows them: plain files only (folders, hidden and system entries left out)
// that match the mask, sorted alphabetically without regard to case by the
// collation of `collation` (the order of SortKey for each name's shown text,
// host::ToDisplayUtf8 of its stored bytes): letters with accents beside
// their base letter, punctuation such as "_" before letters. Names that
// collate equal keep the byte order of their stored names, so the order is
// the same on every run. Where "\" is not a path delimiter of the host,
// names holding one are left out too: a program path could not name them.
std::vector<std::size_t> SelectFiles(const std::vector<host::DirEntry>& entries,
                                     std::string_view mask,
                                     const QLocale& collation = CollationLocale());

}  // namespace filelist
