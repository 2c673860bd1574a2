// Feeds arbitrary bytes to the database reader as an .mdb file, through its
// own entry (ReadDatabase on a path): the bytes are a file in memory
// (memfd), which the reader and libmdb open by its /proc path. Whatever the
// file claims, the reader either says what is wrong or hands on tables that
// hold together: every row as wide as its table's columns, no more rows than
// announced, and every cell's text what its kind says.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "readers/database.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

class CheckingSink : public tables::TableSink {
 public:
  void BeginTable(const std::string&, const std::vector<tables::Column>& columns,
                  std::size_t rows) override {
    Check(!open_);
    open_ = true;
    columns_ = columns.size();
    announced_ = rows;
    seen_ = 0;
  }
  void Row(const std::vector<tables::Cell>& cells) override {
    Check(open_);
    Check(cells.size() == columns_);
    Check(++seen_ <= announced_);
    for (const tables::Cell& cell : cells) {
      const std::string text = cell.Text();
      Check(cell.kind != tables::Cell::Kind::kEmpty || text.empty());
    }
  }
  void EndTable() override {
    Check(open_);
    Check(seen_ == announced_);
    open_ = false;
    ++tables_;
  }
  std::size_t tables() const { return tables_; }

 private:
  bool open_ = false;
  std::size_t columns_ = 0, announced_ = 0, seen_ = 0, tables_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("database.mdb", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  CheckingSink sink;
  const tables::DatabaseRead read =
      tables::ReadDatabase("/proc/self/fd/" + std::to_string(fd), sink);
  close(fd);
  Check(read.ok() == read.message.empty());
  // Damage found once rows are being handed on leaves the tables before it.
  Check(read.ok() ? sink.tables() == read.tables : sink.tables() <= read.tables);
  return 0;
}
