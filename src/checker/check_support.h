#pragma once
// What the check families share: how a finding is added and named, an
// unreadable file's finding, and the severity of every finding.
// Internal to the checker; disc_checks.h is its interface.

#include <cstddef>
#include <string>
#include <string_view>

#include "checker/findings.h"
#include "checker/table_reads.h"
#include "host/host.h"
#include "tools_shared/disc_files.h"
#include "tools_shared/picture_decode.h"

namespace checker {

// Severities, so that the exit status is 0 exactly when the program works on
// the disc without an error:
//
// what                                  severity  why
// ------------------------------------  --------  --------------------------------------------
// readme.txt missing                    error     the Readme button hands a missing file to
//                                                 the shell, which fails in front of the user
// setup program missing                 info      the program says "File to open does not
//                                                 exist" itself; carrying the vendors' setup
//                                                 programs is the publisher's choice (the demo
//                                                 disc leaves them out)
// publication folder missing/unreadable error     choosing it shows "Cannot open folder"
// publication folder without PDFs       warning   an empty list, no error
// appendices folder or a table missing  error     Open hands a missing file to the shell
// photo index missing or unreadable     error     "Error opening file photo gallery index file"
// photo index over 64 MiB               error     the same: the gallery refuses it by its size
// home.jpg missing or undecodable       error     an error box at start-up, no background
// any fixed path found only by case     info      the program's path mapping finds it on
//                                                 every system
// index line that stops the gallery     error     the gallery does not open at all
// (malformed, empty, over 1023 chars)
// last line without line feed           warning   that record is dropped without a word
// data after a Ctrl-Z byte              warning   ignored without a word
// header that reads like a record       warning   line 1 is always skipped
// index without records, empty category warning   empty lists, no error
// record in no category                 warning   never listed
// listed name not ".JPG"                error     "Trying to display PDF" and a beep
// listed name outside the folder        error     "Yikes! File does not exist"
// listed picture missing                error     "Yikes! File does not exist"
// listed picture unreadable/undecodable error     nothing is shown for it
// picture with an Exif orientation      info      shown turned upright, as every viewer
// other than 1                                    does; listed so that a tag an editor left
//                                                 wrong is found before the disc is pressed
// ";" in a blank-separated caption      error     the line is split at the ";": misread or
//                                                 malformed
// same name, different caption          warning   the first caption is shown for both
// name over 64 characters               info      plain Joliet cuts it; the image is built
//                                                 with long Joliet names (up to 103), and the
//                                                 program's own table names are 65 long
// name over 103 characters              warning   no Joliet name holds it: Windows sees it cut
// names differing only in case          warning   Windows and macOS keep only one of them
// name Windows cannot hold              warning   breaks on Windows and in Joliet
// name not valid UTF-8                  warning   the image's Joliet names cannot carry it
// folder that cannot be read            warning   its names are not checked
// program at the root not executable    warning   the disc does not start (autorun.sh says so)
// TesselCD.exe not a Windows program    warning   Windows refuses what autorun.inf starts
// program not at the root (yet)         info      the disc build puts it there
// start page links not matching         warning   a browser user sees old lists or dead
// the content (index.html, start/)                links; no start page is no finding
// GIS layer damaged (a file missing,   error     a user's GIS program refuses the layer or
// cut short, records unreadable,                  shows only part of it
// table and shapes not matching)
// GIS layer without a .prj             warning   a GIS program cannot place it
// table file damaged, or its reader     error     a user's program may refuse it too; what
// crashed, hung or ran out of a limit             it holds is not known
// table file protected by a password    error     every user is kept out of it
// table file too large for the tools    warning   its content is not checked; users' programs
//                                                 may open it
// table file of another kind (.xlsx,    warning   the user's program warns before it opens
// text ... named .xls or .mdb)                    it, or refuses it
// sound table file: its sheets/tables   info      what the disc's field data hold
// accept line that matches no finding   warning   a stale entry, which would hide the next one
// accept file unreadable or malformed   error     what the publisher accepts is unknown

void Add(FindingSink& out, Severity severity, std::string file, std::size_t line, std::string code,
         std::string message);

std::string Quoted(std::string_view text);

// How often the long checks report progress, in items.
constexpr std::size_t kProgressStep = 1024;

// The shared ground of the publisher's tools, by the names the checks use.
using tools::Decode;
using tools::DecodeJpeg;
using tools::ReadFile;
using tools::Shown;
using tools::StoredExactly;
using tools::StoredRelative;
using tools::WithDelimiter;

// A file the program reads that cannot be read. One that is not a regular
// file (a named pipe, a device, a socket) is a finding of its own: the
// program refuses it as it refuses a missing file.
void AddUnreadable(FindingSink& out, const std::string& shown, std::size_t line,
                   std::string unreadableCode, const host::ReadStatus& status,
                   const std::string& also, const std::string& consequence);

// The check families, one file each; each hands its findings to `out`.
struct CheckOptions;
void CheckProgramTo(const std::string& root, FindingSink& out);       // fixed_path_checks.cpp
void CheckFixedPathsTo(const std::string& root, FindingSink& out);    // fixed_path_checks.cpp
void CheckPublicationsTo(const std::string& root, FindingSink& out);  // publication_checks.cpp
void CheckPhotoIndexTo(const std::string& root, const CheckOptions& options,
                       FindingSink& out);  // photo_index_checks.cpp
void CheckNamesTo(const std::string& root, const CheckOptions& options,
                  FindingSink& out);                                  // name_checks.cpp
void CheckStartPageTo(const std::string& root, const CheckOptions& options, FindingSink& out,
                      const TableReads* tables = nullptr);            // start_page_checks.cpp
void CheckLayersTo(const std::string& root, FindingSink& out);        // layer_checks.cpp
// With `reads`, every file's read is kept there too.
void CheckTablesTo(const std::string& root, const CheckOptions& options, FindingSink& out,
                   TableReads* reads = nullptr);                      // table_checks.cpp

}  // namespace checker
