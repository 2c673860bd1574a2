/*
 * Reads a table file with the reader its name picks, either in this process or in a child, and
 * finds such files on a disc. In the child, the reader's tables go through a TableStreamWriter
 * into bytes; the parent checks those bytes in full, then replays them into the caller's sink.
 * Both routes pass through SummarySink, which notes each table's name, columns and row count for
 * the result while the rows themselves move on.
 */
#include "readers/table_file.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "readers/database.h"
#include "readers/table_stream.h"
#include "readers/workbook.h"

namespace tables {
namespace {

// The suffix must be given in lower case, since only the name is folded, and only A to Z at that.
// "DATA.XLS" matches ".xls"; "data.xlsx" does not, as its last four characters are "xlsx".
bool EndsWithNoCase(std::string_view name, std::string_view suffix) {
  // Without this the unsigned subtraction below would wrap for a name shorter than the suffix.
  if (name.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = name[name.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// Hands everything on to the caller's sink and keeps the summary of each
// table for TableFileRead::tables.
class SummarySink : public TableSink {
 public:
  SummarySink(TableSink& next, std::vector<TableFileRead::Table>& tables)
      : next_(next), tables_(tables) {}

  void BeginTable(const std::string& name, const std::vector<Column>& columns,
                  std::size_t rows) override {
    // The count starts at 0 and grows in Row, so it tells the rows delivered, not the number
    // announced in `rows`.
    tables_.push_back({name, columns, 0});
    next_.BeginTable(name, columns, rows);
  }
  void Row(const std::vector<Cell>& cells) override {
    if (!tables_.empty()) ++tables_.back().rows;
    next_.Row(cells);
  }
  void EndTable() override { next_.EndTable(); }

 private:
  TableSink& next_;
  std::vector<TableFileRead::Table>& tables_;
};

TableFileRead Unreadable(TableFileKind kind, std::string message) {
  TableFileRead read;
  read.kind = kind;
  read.problem = TableProblem::kUnreadable;
  read.message = std::move(message);
  return read;
}

}  // namespace

TableFileKind TableFileKindOf(std::string_view fileName) {
  if (EndsWithNoCase(fileName, ".xls")) return TableFileKind::kWorkbook;
  if (EndsWithNoCase(fileName, ".mdb")) return TableFileKind::kDatabase;
  return TableFileKind::kNone;
}

TableFileRead ReadTableFile(const std::string& hostPath, TableSink& sink) {
  TableFileRead read;
  read.kind = TableFileKindOf(hostPath);
  SummarySink summary(sink, read.tables);
  switch (read.kind) {
    case TableFileKind::kNone:
      read.problem = TableProblem::kWrongKind;
      read.message = "not a table file: its name ends in neither .xls nor .mdb";
      break;
    case TableFileKind::kWorkbook: {
      WorkbookRead workbook = ReadWorkbook(hostPath, summary);
      read.problem = workbook.problem;
      read.message = std::move(workbook.message);
      if (workbook.biffVersion > 0)
        read.format = "Excel workbook (BIFF " + std::to_string(workbook.biffVersion) + ")";
      break;
    }
    case TableFileKind::kDatabase: {
      DatabaseRead database = ReadDatabase(hostPath, summary);
      read.problem = database.problem;
      read.message = std::move(database.message);
      if (database.jetVersion > 0)
        read.format = "Access database (Jet " + std::to_string(database.jetVersion) + ")";
      break;
    }
  }
  return read;
}

TableFileRead ReadTableFileIsolated(const std::string& hostPath, TableSink& sink,
                                    const readers::IsolationLimits& limits) {
  // The stream does not carry the kind, so the parent works it out from the name itself.
  const TableFileKind kind = TableFileKindOf(hostPath);
  const readers::IsolatedResult result = readers::RunIsolated(
      [&hostPath](readers::OutputSink& out) {
        // Once the parent takes no more, it ends the child: what is written
        // then is dropped.
        TableStreamWriter stream([&out](std::string_view bytes) { out.Write(bytes); });
        TableFileRead read = ReadTableFile(hostPath, stream);
        // Has to come last: a stream without this closing record is refused on replay. The child's
        // own list of tables is not sent; the parent's SummarySink builds it anew.
        stream.Final({read.problem, std::move(read.message), std::move(read.format)});
      },
      limits);
  if (!result.done()) return Unreadable(kind, "could not be read: " + result.reason);

  // The whole stream is checked before the sink hears any of it.
  TableStreamEnd end;
  // A null sink makes this pass a check only. It also fills `end` with the problem the child's
  // reader met, so a damaged file still arrives as an ordinary answer.
  if (!ReplayTableStream(result.output, nullptr, end))
    return Unreadable(kind, "could not be read: the reader's answer is garbled");
  TableFileRead read;
  read.kind = kind;
  read.problem = end.problem;
  read.message = std::move(end.message);
  read.format = std::move(end.format);
  SummarySink summary(sink, read.tables);
  // The same bytes have just passed the check, so the result needs no second look.
  ReplayTableStream(result.output, &summary, end);
  return read;
}

std::vector<std::string> FindTableFiles(const std::string& root, std::string_view skippedFolder) {
  namespace fs = std::filesystem;
  const auto sameNoCase = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
             return lower(x) == lower(y);
           });
  };
  std::vector<std::string> found;
  const fs::path base = root.empty() ? fs::path(".") : fs::path(root);
  std::error_code ec;
  fs::recursive_directory_iterator it(base, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    if (it.depth() == 0 && sameNoCase(name, skippedFolder) && it->is_directory(typeError)) {
      // Keeps the increment from descending into the folder; `continue` alone would only pass over
      // its own entry.
      it.disable_recursion_pending();
      continue;
    }
    if (TableFileKindOf(name) != TableFileKind::kNone && it->is_regular_file(typeError))
      found.push_back(it->path().lexically_relative(base).generic_string());
  }
  // Directory order is unspecified; sorting makes the list the same from run to run.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace tables
