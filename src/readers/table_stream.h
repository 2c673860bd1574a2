#pragma once
// How a table file's reader in a child process (table_file.h) hands its
// tables back: every call of the sink one record of a compact binary
// stream, and the read's outcome last. The parent reads the stream as it
// would a hostile file's bytes: a stream cut short or garbled anywhere is
// found, never read past, and reaches no sink.
//
// The records, each starting with its tag byte:
//   'B' name, column count, (name, type) per column, announced rows
//   'R' cell count, per cell: kind, a byte saying which of integer, number
//       and text follow (bits 0, 1, 2), then those: the integer zigzagged,
//       the number as its 64 bits (little-endian), the text
//   'E' (nothing)
//   'F' problem, message, format: the last record, exactly once
// Counts and lengths are unsigned LEB128 numbers; a text is its length and
// its bytes.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "readers/table_sink.h"

namespace tables {

// The read's outcome, the stream's last record (table_file.h's
// TableFileRead has the same).
struct TableStreamEnd {
  TableProblem problem = TableProblem::kNone;
  std::string message;
  std::string format;
};

// Writes each call as one record and hands it to `send` at once.
class TableStreamWriter : public TableSink {
 public:
  explicit TableStreamWriter(std::function<void(std::string_view)> send)
      : send_(std::move(send)) {}

  void BeginTable(const std::string& name, const std::vector<Column>& columns,
                  std::size_t rows) override;
  void Row(const std::vector<Cell>& cells) override;
  void EndTable() override;
  // The read's outcome: the stream's last record.
  void Final(const TableStreamEnd& end);

 private:
  void Send();

  std::function<void(std::string_view)> send_;
  std::string buffer_;
};

// Goes through `stream` once, handing it on to `sink` when there is one,
// and sets `end` from its last record. False for a stream that breaks the
// rules above anywhere (the sink may have been handed its start by then):
// check a stream with no sink first.
bool ReplayTableStream(std::string_view stream, TableSink* sink, TableStreamEnd& end);

}  // namespace tables
