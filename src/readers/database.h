#pragma once
// The disc's Access databases (.mdb, Jet 3 and Jet 4), read with libmdb
// (mdbtools) and handed on table by table, row by row, to a sink: the reader
// keeps one row of its own at a time.
//
// Before libmdb, the reader looks at the file itself: its first bytes say
// what kind of file it is (an Access database, an Access 2007 or later
// .accdb, an Excel workbook, a ZIP archive, a PDF, text ...); the header page
// gives the Jet version, the page size, the code page and the database
// password (stored masked: RC4, and in Jet 4 the creation date as well); a
// file that is not a whole number of pages ends in the middle; the catalog
// (page 2) must be a table definition, with its page map inside the file.
// Once libmdb has read the catalog, every user table's definition pages and
// page map are walked by the reader too (a page past the end of the file is
// a database that ends in the middle), the rows each claims are held
// against what the file's pages could hold (a claim beyond it is damage)
// and the rows times columns of all of them against kMaxDatabaseCells (a
// table the file could hold but beyond the bound is too large), before a
// row is read. The rows are then walked once without being handed on: each
// is counted, so that the number BeginTable announces is the number that
// follows, and each value is found where the row says it is (a long value
// on its pages, a moved row where its pointer points).
//
// User tables only: the catalog's tables without the system flags and not
// named MSys...; linked tables, queries and the rest are not tables here.
// Columns are in the table's own order, typed as Access names the types
// ("Long Integer", "Text", "Memo", "Date/Time", "Currency", "Yes/No", "OLE
// Object" ...).
//
// libmdb finds the tables, their columns, their data pages and each row's
// fields; the values are decoded by the reader from the stored bytes, not
// from libmdb's text of them:
// - Byte, Integer, Long Integer: kInteger.
// - Double: kNumber. Single: kNumber holding the shortest decimal that reads
//   back to the same float, so a Single 0.1 is 0.1 and not
//   0.100000001490116.
// - Decimal: kNumber, the exact decimal read as the nearest double (more
//   than 15 significant digits are rounded).
// - Currency: kCurrency, exactly the stored ten-thousandths.
// - Date/Time: days since 1899-12-30 (table_values' DateSystem::kJet, days
//   before 1900 and before 1899-12-30 included, the fraction of a negative
//   day the time of that day): kDate without a time of day, kDateTime with
//   one; a value outside 0001 to 9999 is kNumber.
// - Yes/No: kBoolean (its value is kept in the row's null mask).
// - Text and Memo: kText in UTF-8, whole whatever its length. Jet 4 stores
//   UCS-2 (also in its compressed form), Jet 3 bytes of the code page the
//   header names (CP1252 when it names none or one iconv does not know). The
//   conversion is the reader's own, never through the process's environment
//   or locale.
// - Replication ID: kText, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
// - OLE Object and Binary: kBinary with the size; the bytes are not kept.
// - Null: kEmpty. An empty text (a zero-length string) is kText "".
//
// Jet 3 (Access 97) files are read by the same code with Jet 3's layout
// (2 KiB pages, its offsets, one-byte name lengths), from the format
// description alone: no Jet 3 file has been at hand to test them with.
//
// So every problem is found before the first table reaches the sink, and
// leaves it untouched. Rows marked deleted in their page's row table are
// left out.
//
// libmdb reads the rest of the file as it finds it and aborts (through
// glib) when an allocation fails: the reader is meant to run in a process
// of its own (isolated.h), as the table files are read.

#include <cstddef>
#include <cstdint>
#include <string>

#include "readers/bounds.h"
#include "readers/table_sink.h"

namespace tables {

struct DatabaseRead {
  TableProblem problem = TableProblem::kNone;
  std::string message;  // plain words, empty when nothing is wrong
  int jetVersion = 0;   // 3 or 4 once known, 0 unknown
  std::size_t tables = 0;  // the tables handed to the sink

  bool ok() const { return problem == TableProblem::kNone; }
};

inline constexpr std::uint64_t kMaxDatabaseFileBytes = readers::kMaxDatabaseFileBytes;
inline constexpr std::uint64_t kMaxDatabaseCells = readers::kMaxDatabaseCells;

// Reads the database at `hostPath`.
DatabaseRead ReadDatabase(const std::string& hostPath, TableSink& sink);

}  // namespace tables
