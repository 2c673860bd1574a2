// The disc's field-data tables: every .xls and .mdb (in any letter case, the
// start page's folder left out), each read as the publisher's tools read it,
// in a process of its own (table_file.h). A damaged, protected, oversized or
// misnamed file is a finding; a sound one is listed with its sheets or tables
// and their rows.
//
// The files are read one after the other from the calling thread, never from
// workers: RunIsolated forks, and a fork must not happen while another thread
// holds a lock the child could need (isolated.h).

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "checker/check_support.h"
#include "checker/disc_checks.h"
#include "readers/table_file.h"

namespace checker {
namespace {

namespace fs = std::filesystem;

// At most this many sheets or tables are named in a file's information line.
constexpr std::size_t kMaxTablesNamed = 20;

// The table files under `root`, relative to it and "/"-separated, sorted.

// Counts each table's rows as the reader hands them on; keeps no cell.
class RowCounter : public tables::TableSink {
 public:
  struct Counted {
    std::string name;
    std::size_t rows = 0;
  };

  void BeginTable(const std::string& name, const std::vector<tables::Column>&,
                  std::size_t) override {
    tables_.push_back({name, 0});
  }
  void Row(const std::vector<tables::Cell>&) override { ++tables_.back().rows; }
  void EndTable() override {}

  const std::vector<Counted>& tables() const { return tables_; }

 private:
  std::vector<Counted> tables_;
};

std::string Counted(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// "2 sheets: Case study 1998 (12 rows), Notes (5 rows)".
std::string Contents(bool workbook, const std::vector<RowCounter::Counted>& found) {
  const std::string_view one = workbook ? "sheet" : "table";
  const std::string_view many = workbook ? "sheets" : "tables";
  if (found.empty()) return "no " + std::string(many);
  std::string text = Counted(found.size(), one, many) + ":";
  for (std::size_t i = 0; i < found.size() && i < kMaxTablesNamed; ++i) {
    text +=
        (i == 0 ? " " : ", ") + found[i].name + " (" + Counted(found[i].rows, "row", "rows") + ")";
  }
  if (found.size() > kMaxTablesNamed)
    text += " and " + std::to_string(found.size() - kMaxTablesNamed) + " more";
  return text;
}

}  // namespace

void CheckTablesTo(const std::string& root, const CheckOptions& options, FindingSink& out,
                   TableReads* reads) {
  // The start page's own folder, start/, is not looked into.
  const std::vector<std::string> files = tables::FindTableFiles(root, "start");
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (options.progress) options.progress("field-data tables", i, files.size());
    const std::string& file = files[i];
    const bool workbook = tables::TableFileKindOf(file) == tables::TableFileKind::kWorkbook;
    RowCounter counter;
    const tables::TableFileRead read = tables::ReadTableFileIsolated(root + file, counter);
    if (reads) (*reads)[file] = read;
    const std::string_view what = workbook ? "workbook" : "database";
    const std::string_view program = workbook ? "spreadsheet program" : "database program";
    // Where the reader stopped, when it had handed on a sheet or table before
    // (a reader that did not end well hands on nothing).
    std::string where;
    if (!counter.tables().empty()) {
      where = std::string(workbook ? ", in sheet " : ", in table ") +
              Quoted(counter.tables().back().name);
    }
    switch (read.problem) {
      case tables::TableProblem::kNone:
        Add(out, Severity::kInfo, file, 0, "table-contents", Contents(workbook, counter.tables()));
        break;
      case tables::TableProblem::kDamaged:
        Add(out, Severity::kError, file, 0, "table-damaged",
            "damaged (" + read.message + where + "): a user's " + std::string(program) +
                " may not open it either; save it again from the original");
        break;
      case tables::TableProblem::kUnreadable:
        Add(out, Severity::kError, file, 0, "table-damaged",
            read.message + ": the " + std::string(what) + " cannot be checked; open it in a " +
                std::string(program) + " to see whether it is sound");
        break;
      case tables::TableProblem::kProtected:
        Add(out, Severity::kError, file, 0, "table-protected",
            "protected by a password: every user is kept out of the " + std::string(what) +
                "; the publisher must save it without one");
        break;
      case tables::TableProblem::kTooLarge:
        Add(out, Severity::kWarning, file, 0, "table-too-large",
            "too large for the publisher's tools (" + read.message + where +
                "): its content is not checked");
        break;
      case tables::TableProblem::kWrongKind:
        Add(out, Severity::kWarning, file, 0, "table-wrong-kind",
            "is " + read.message + ": a user's " + std::string(program) +
                " warns before it opens it, or refuses it; save it as " +
                (workbook ? "an Excel 97-2003 workbook (.xls)" : "an Access 2000 database (.mdb)"));
        break;
    }
  }
  if (options.progress && !files.empty())
    options.progress("field-data tables", files.size(), files.size());
}

}  // namespace checker
