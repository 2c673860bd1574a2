#pragma once
// A field-data table file (.xls or .mdb, in any letter case) read as the
// publisher's tools read it: by its name's reader (workbook.h, database.h),
// and, for a file from the disc, in a process of its own under the table
// readers' limits (isolated.h, bounds.h), so that a file that crashes, hangs
// or swells the reader is that one file's problem and no more.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "readers/isolated.h"
#include "readers/table_sink.h"

namespace tables {

enum class TableFileKind { kNone, kWorkbook, kDatabase };

// The kind a file name asks for: ".xls" a workbook, ".mdb" a database (any
// letter case), anything else kNone.
TableFileKind TableFileKindOf(std::string_view fileName);

// What a table file held, or what is wrong with it.
struct TableFileRead {
  TableProblem problem = TableProblem::kNone;
  // Plain words for the publisher and the reader of the page, "" when
  // nothing is wrong: "the workbook ends in the middle", "not an Access
  // database", "protected by a password", "could not be read: the reader
  // crashed (signal 11, SIGSEGV)".
  std::string message;
  TableFileKind kind = TableFileKind::kNone;
  // What the file is, for the page: "Excel workbook (BIFF 8)", "Access
  // database (Jet 4)"; "" when not known.
  std::string format;
  struct Table {
    std::string name;
    std::vector<Column> columns;
    std::size_t rows = 0;  // data rows handed to the sink
  };
  std::vector<Table> tables;  // as handed to the sink, in the file's order

  bool ok() const { return problem == TableProblem::kNone; }
};

// The table files under `root` (a disc folder, "" for the current one), in
// any letter case, relative to it, "/"-separated and sorted; a folder named
// `skippedFolder` (any letter case) at the top is not looked into: the
// start page's own. Both the start page and the checker find them so, and
// key what they read by these paths.
std::vector<std::string> FindTableFiles(const std::string& root, std::string_view skippedFolder);

// Reads the file at `hostPath` in this process with the reader its name
// asks for. For tests, fuzzing and benchmarks; the tools read the disc's
// files with ReadTableFileIsolated.
TableFileRead ReadTableFile(const std::string& hostPath, TableSink& sink);

// Reads the file as ReadTableFile does, in a child process under `limits`.
// The child hands its tables back to this process, which hands them on to
// the sink once the child has ended well; a child that crashed, hung or ran
// into a limit gives kUnreadable, with the reason in the message, and the
// sink gets nothing. The sink is called in the calling thread.
TableFileRead ReadTableFileIsolated(const std::string& hostPath, TableSink& sink,
                                    const readers::IsolationLimits& limits = {});

}  // namespace tables
