/*
 * Lists the disc's table files, the menu's first, and fills in each view as far as the asked
 * detail goes. For full pages a PageSink takes in the tables one after another, as BeginTable, its
 * Rows and EndTable, and builds first rows, column figures and CSV text as the cells pass. For
 * links alone NoSink drops the cells and Outlines copies names and row counts from the read's own
 * summary. A file that fails keeps its result in `read` and has no tables.
 */
#include "start_page/table_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "host/host.h"
#include "readers/table_values.h"

namespace startpage {
namespace {

namespace fs = std::filesystem;
using tables::Cell;

// The start page's own folder (disc_view.h's kFolder): none of the disc's
// tables are in it.
constexpr std::string_view kPagesFolder = "start";

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A worksheet cell's kind as its column's type names it; the order is the
// order "mixed: ..." lists them in.
constexpr std::array<const char*, 8> kKindNames = {
    "number", "text", "date", "date and time", "time", "yes/no", "currency", "binary data"};
// The result is both the index into kKindNames and the bit number in Seen::kinds, so the two lists
// must stay in step. Integers and other numbers share 0, so a column with both is "number", not
// mixed. Empty cells give -1 and set no bit.
int KindIndex(Cell::Kind kind) {
  switch (kind) {
    case Cell::Kind::kInteger:
    case Cell::Kind::kNumber: return 0;
    case Cell::Kind::kText: return 1;
    case Cell::Kind::kDate: return 2;
    case Cell::Kind::kDateTime: return 3;
    case Cell::Kind::kTime: return 4;
    case Cell::Kind::kBoolean: return 5;
    case Cell::Kind::kCurrency: return 6;
    case Cell::Kind::kBinary: return 7;
    case Cell::Kind::kEmpty: break;
  }
  return -1;
}

// Currency counts among the numbers here though it has its own kind name: a column with one plain
// number and one amount has numbers 2 and the type "mixed: number, currency".
bool IsNumber(Cell::Kind kind) {
  return kind == Cell::Kind::kInteger || kind == Cell::Kind::kNumber ||
         kind == Cell::Kind::kCurrency;
}

// Keeps of each table what its page shows and its CSV text; a row at a
// time, nothing more of it.
class PageSink : public tables::TableSink {
 public:
  explicit PageSink(std::vector<TableView>& out) : out_(out) {}

  void BeginTable(const std::string& name, const std::vector<tables::Column>& columns,
                  std::size_t rows) override {
    TableView& table = out_.emplace_back();
    table.name = name;
    table.firstRows.reserve(std::min(rows, kTableRowsShown));
    // columns_ runs parallel to table.columns; assign also wipes what the previous table left.
    columns_.assign(columns.size(), {});
    for (std::size_t i = 0; i < columns.size(); ++i) {
      TableColumnView& column = table.columns.emplace_back();
      column.name = columns[i].name;
      column.type = columns[i].type;
      columns_[i].declared = !columns[i].type.empty();
    }
    csv_.emplace(table.csv, tables::CsvOptions{.byteOrderMark = true});
    if (!columns.empty()) {
      for (const tables::Column& column : columns) csv_->Field(column.name);
      csv_->EndRecord();
    }
  }

  void Row(const std::vector<Cell>& cells) override {
    TableView& table = out_.back();
    // Taken before the count goes up: the 200th row sees 199 and is shown, the 201st sees 200 and
    // goes only into the CSV and the figures.
    const bool shown = table.rows < kTableRowsShown;
    ++table.rows;
    if (shown) table.firstRows.emplace_back();
    // Cells beyond the table's columns are dropped, and a short row is not padded.
    for (std::size_t i = 0; i < cells.size() && i < columns_.size(); ++i) {
      const Cell& cell = cells[i];
      std::string text = cell.Text();
      csv_->Field(text);
      Count(table.columns[i], columns_[i], cell, text);
      // The move comes last, since the CSV and Count still need the text.
      if (shown) table.firstRows.back().push_back(std::move(text));
    }
    // A row without cells still counts in `rows`, and may take a place in firstRows, but writes no
    // CSV record.
    if (!cells.empty()) csv_->EndRecord();
  }

  // Names the type of each column that declared none, from the bits Count gathered: kinds 0 gives
  // "empty", 1 gives "number", and 3 (bits 0 and 1) gives "mixed: number, text".
  void EndTable() override {
    TableView& table = out_.back();
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      if (columns_[i].declared) continue;
      std::vector<const char*> seen;
      for (std::size_t k = 0; k < kKindNames.size(); ++k)
        if (columns_[i].kinds & (1u << k)) seen.push_back(kKindNames[k]);
      std::string& type = table.columns[i].type;
      if (seen.empty()) {
        type = "empty";
      } else if (seen.size() == 1) {
        type = seen[0];
      } else {
        type = "mixed:";
        for (std::size_t k = 0; k < seen.size(); ++k) type += (k ? ", " : " ") + std::string(seen[k]);
      }
    }
    // The writer must go before the next BeginTable, whose emplace_back can move the TableViews
    // and the strings in them.
    csv_.reset();
    table.csv.shrink_to_fit();
  }

 private:
  struct Seen {
    bool declared = false;
    unsigned kinds = 0;
    // False until a number has been compared; until then min and max mean nothing.
    bool any = false;
    double min = 0, max = 0;
  };

  // Compares by value but keeps the cell's own text: 3, 1.5 and 7 leave minimum "1.5" and maximum
  // "7". Of equal values the first one's text stays.
  static void Count(TableColumnView& column, Seen& seen, const Cell& cell, const std::string& text) {
    const int kind = KindIndex(cell.kind);
    if (kind >= 0) seen.kinds |= 1u << kind;
    if (cell.kind == Cell::Kind::kEmpty) {
      ++column.empty;
    } else if (cell.kind == Cell::Kind::kText) {
      ++column.texts;
    } else if (IsNumber(cell.kind)) {
      ++column.numbers;
      const double value =
          cell.kind == Cell::Kind::kInteger ? static_cast<double>(cell.integer) : cell.number;
      // NaN is counted as a number but kept out of the range: as the first value it would stay
      // there, because every comparison with it is false.
      if (std::isnan(value)) return;
      if (!seen.any || value < seen.min) {
        seen.min = value;
        column.minimum = text;
      }
      if (!seen.any || value > seen.max) {
        seen.max = value;
        column.maximum = text;
      }
      seen.any = true;
    } else {
      ++column.others;
    }
  }

  std::vector<TableView>& out_;
  std::vector<Seen> columns_;
  std::optional<tables::CsvWriter> csv_;
};

class NoSink : public tables::TableSink {
 public:
  void BeginTable(const std::string&, const std::vector<tables::Column>&, std::size_t) override {}
  void Row(const std::vector<Cell>&) override {}
  void EndTable() override {}
};

// The sheets or tables of a read without their cells: what the pages link.
std::vector<TableView> Outlines(const tables::TableFileRead& read) {
  // firstRows, csv and the columns' figures stay at their defaults, as no cell was kept.
  std::vector<TableView> views;
  for (const tables::TableFileRead::Table& table : read.tables) {
    TableView& view = views.emplace_back();
    view.name = table.name;
    view.rows = table.rows;
    for (const tables::Column& column : table.columns) {
      TableColumnView& shown = view.columns.emplace_back();
      shown.name = column.name;
      shown.type = column.type;
    }
  }
  return views;
}

}  // namespace


std::vector<TableFileView> ReadTables(const std::string& root,
                                      const std::vector<MenuTableFile>& menu, TableDetail detail,
                                      const KnownTableReads* known) {
  std::vector<TableFileView> files;
  std::set<std::string> listed;
  for (const MenuTableFile& file : menu) {
    TableFileView& view = files.emplace_back();
    view.label = file.label;
    view.path = file.path;
    view.present = file.present;
    view.inMenu = true;
    // Keeps the search below from adding the file a second time; the match is on the exact path.
    if (file.present) listed.insert(file.path);
  }
  // The menu's files are still returned, with their present flags but without any read.
  if (detail == TableDetail::kNone) return files;
  for (std::string& path : tables::FindTableFiles(root, kPagesFolder)) {
    if (listed.count(path)) continue;
    TableFileView& view = files.emplace_back();
    // The label is taken before the next line moves the path away.
    view.label = host::ToDisplayUtf8(NameOf(path));
    view.path = std::move(path);
  }

  for (TableFileView& file : files) {
    // A menu file that is absent stays in the list, with a default read and no tables.
    if (!file.present) continue;
    const std::string hostPath = (fs::path(root.empty() ? "." : root) / file.path).string();
    if (detail == TableDetail::kLinks) {
      // Without `known` the iterator is only a placeholder that must not be compared, so the
      // condition below tests `known` first.
      const auto found = known ? known->find(file.path) : KnownTableReads::const_iterator();
      if (known && found != known->end()) {
        file.read = found->second;
      } else {
        NoSink none;
        file.read = tables::ReadTableFileIsolated(hostPath, none);
      }
      if (file.read.ok()) file.tables = Outlines(file.read);
    } else {
      PageSink sink(file.tables);
      file.read = tables::ReadTableFileIsolated(hostPath, sink);
      // A file that is not read to its end shows none of its tables.
      if (!file.read.ok()) file.tables.clear();
    }
  }
  return files;
}

}  // namespace startpage
