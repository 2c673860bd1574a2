#pragma once
// The disc's Excel workbooks (.xls, BIFF 2 to 8), read with FreeXL and handed
// on sheet by sheet, row by row, to a sink: the reader keeps one row of its
// own at a time. FreeXL itself holds a whole workbook in memory once it has
// opened it, which is why a workbook's size and the cells its sheets claim
// are held against the bounds (bounds.h) before FreeXL sees the file.
//
// Before FreeXL, the reader looks at the file itself: its first bytes say
// what kind of file it is (a workbook, a ZIP archive such as an .xlsx, a PDF,
// an Access database, text ...); in a compound document (the container of
// BIFF 5 and 8) it finds the workbook stream, follows its sectors and walks
// its records. A sector or a record past the end of the file, or a workbook
// whose last sheet has no end record, is a workbook that ends in the middle;
// a FILEPASS record (a "password to open": RC4 encryption or XOR
// obfuscation) is a protected workbook, which FreeXL would read as if it
// were plain; the rows times columns of every sheet's DIMENSION record (or,
// without one, of its highest cell), added up, must stay within
// kMaxWorkbookCells, and a string table may not claim more strings than its
// stream has room for. Only a file that passes all of it is opened with
// FreeXL.
//
// Cells are typed as FreeXL hands them, but for booleans and errors. FreeXL
// gives no booleans: a BOOLERR record's TRUE and FALSE come as the integers 1
// and 0, and an error cell such as #N/A as 1 (#NULL! as 0). So the reader's
// own walk of the records notes each sheet's BOOLERR cells (in BIFF 5 and 8
// by the sheet whose BOUNDSHEET names the BOF they follow, as FreeXL numbers
// the sheets), and the integer FreeXL gives at such a place becomes a
// boolean, or for an error the text Excel shows ("#N/A", "#DIV/0!" ...;
// "#ERROR" for a code Excel does not have). A boolean is not text: a first
// row holding one is no header.
// It writes a date cell as its own text, counting every fourth year a leap
// year (so it has a 2100-02-29); the reader turns that text back into the
// serial number of the workbook's date system and writes the date with
// table_values' calendar, so dates after 2100-02-28 are right. FreeXL writes
// the first day of the date system (1900-01-01, 1904-01-02) for a serial of
// 1 and for anything below it, so a date cell holding 0 or a negative number
// reads as that day. The 1900 system's serial 60 (1900-02-29, a day that
// never was) becomes the number 60 rather than a false date.
//
// Text: BIFF 8 holds UTF-16, which FreeXL turns into UTF-8; BIFF 5 and
// earlier hold bytes of the code page their CODEPAGE record names, which
// FreeXL converts with iconv by a name fixed for each code page, never by the
// process's locale. A BIFF 5 workbook without a CODEPAGE record, or with a
// byte its code page does not define, is one FreeXL cannot read.
//
// Sheet protection (a password against editing a sheet) keeps nothing from
// being read, and such a workbook reads as any other.
//
// Each sheet is one table of the sink (table_sink.h), its columns untyped. A
// sheet's first row is its header when every cell of it that is not empty is
// text and at least one is not empty: its cells are the column names (an
// empty one is named "Column N", N counted from 1) and the rows after it are
// the data. Otherwise all rows are data and the columns are named "Column 1",
// "Column 2" ... A sheet with no cells has no columns and no rows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "readers/bounds.h"
#include "readers/table_sink.h"

namespace tables {

struct WorkbookRead {
  TableProblem problem = TableProblem::kNone;
  std::string message;  // plain words, empty when nothing is wrong
  int biffVersion = 0;  // 2, 3, 4, 5 or 8 once known
  bool dates1904 = false;
  std::size_t sheets = 0;  // the sheets handed to the sink

  bool ok() const { return problem == TableProblem::kNone; }
};

inline constexpr std::uint64_t kMaxWorkbookFileBytes = readers::kMaxWorkbookFileBytes;
inline constexpr std::uint64_t kMaxWorkbookCells = readers::kMaxWorkbookCells;

// Reads the workbook at `hostPath`. A problem found before FreeXL opens the
// file leaves the sink untouched; a workbook FreeXL cannot read gives
// kDamaged with FreeXL's reason, and nothing reaches the sink either.
WorkbookRead ReadWorkbook(const std::string& hostPath, TableSink& sink);

}  // namespace tables
