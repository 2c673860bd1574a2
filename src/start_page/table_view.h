#pragma once
// The disc's field-data tables as the start page shows them: every .xls and
// .mdb on the disc (any letter case, the start page's own folder left out),
// each read in a process of its own (readers/table_file.h), one file after
// the other from the calling thread (a reader's child is forked, isolated.h).
// Of each sheet or table the pages keep what they show, its first rows and
// its columns' figures, and the CSV file's text; never the cells beyond.
// tables_pages.h makes the pages from it.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "readers/table_file.h"

namespace startpage {

// The rows a sheet's or table's page shows; the CSV file has them all.
inline constexpr std::size_t kTableRowsShown = 200;

// One column as its page describes it.
struct TableColumnView {
  std::string name;
  // The type the database declares ("Long Integer", "Text" ...) or, for a
  // worksheet, the kinds of value its cells hold: "number", "text", "date",
  // "mixed: number, text", "empty" ...
  std::string type;
  // Its cells by kind: numbers (integers, numbers, currency), text values
  // (such as "<5", never taken for numbers), empty cells, and the rest
  // (dates, yes/no, binary data).
  std::size_t numbers = 0, texts = 0, empty = 0, others = 0;
  // The smallest and largest number as the cells write them ("" without
  // numbers).
  std::string minimum, maximum;
};

// One sheet or table.
struct TableView {
  std::string name;
  std::size_t rows = 0;
  std::vector<TableColumnView> columns;
  // The first kTableRowsShown rows, each cell as tables::Cell::Text()
  // writes it.
  std::vector<std::vector<std::string>> firstRows;
  // The whole table as CSV (RFC 4180, UTF-8 with a byte-order mark, a
  // header row of the column names); empty when read for links only.
  std::string csv;
};

// One table file: the menu's four first, in the menu's order, then the
// others by their paths.
struct TableFileView {
  std::string label;  // the menu's title, or the file's name
  // Relative to the root, "/"-separated: as stored when present, as the
  // menu names it when not.
  std::string path;
  bool present = true;
  bool inMenu = false;
  tables::TableFileRead read;  // what it is, what is wrong with it, its tables
  // Its sheets or tables when it reads well, in the file's order.
  std::vector<TableView> tables;
};

// How much of the tables to read.
enum class TableDetail {
  kNone,   // not at all: the files are not looked for
  kLinks,  // their names and sizes: what the pages link (the staleness check)
  kPages,  // what the pages show, and the CSV files
};

// Reads already made of the disc's table files (the checker reads each
// one), by their paths relative to the root, "/"-separated as stored. With
// kLinks a file found here is not read again.
using KnownTableReads = std::map<std::string, tables::TableFileRead>;

// A table file the menu opens: its title and path (relative to the root,
// "/"-separated, as stored when present).
struct MenuTableFile {
  std::string label;
  std::string path;
  bool present = false;
};

// The menu's files and every other table file under `root` (a disc folder
// as tools::DiscRoot gives it), read as `detail` asks.
std::vector<TableFileView> ReadTables(const std::string& root,
                                      const std::vector<MenuTableFile>& menu, TableDetail detail,
                                      const KnownTableReads* known = nullptr);

}  // namespace startpage
