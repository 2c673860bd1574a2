// The field-data tables on the start page (start_page/table_view.h,
// tables_pages.h), each beside the library alone reading the same file in
// the same run:
//
//   Sheet     a workbook of one sheet, 60,000 rows of seven columns (sample
//             numbers, site names, dates, coordinates, values with "<5"
//             among them, notes): its pages and its CSV file as
//             tesselcd-startpage makes them (the file read in a process of
//             its own, the rows handed back, the columns' figures, the first
//             200 rows, every row as CSV), beside FreeXL opening the file
//             and fetching every cell. Goal: ratio <= 1.5.
//   Database  an Access database of one table, 100,000 rows of seven
//             columns (numbers, text, a double, a date-time, currency,
//             yes/no): the same, beside libmdb reading the catalog and
//             fetching every row with every column bound. Goal: ratio <= 1.5.
//   Memory    the peak resident memory of the process that reads each of
//             the two files (the reader the tools fork), which starts as a
//             copy of the tool around it, and what was resident in the tool
//             at the fork. Goal: the reader's peak, the copy of the tool
//             included, <= 64 MiB plus the file's size.
//
// The two files are written at start-up into a temporary folder, removed at
// the end, by tools/table-fixtures/make_bench_sheet.py (python3-xlwt) and
// make_databases.py --large.

#include <benchmark/benchmark.h>
#include <freexl.h>
#include <mdbtools.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "readers/table_file.h"
#include "start_page/disc_view.h"
#include "start_page/tables_pages.h"
#include "start_page/table_view.h"

namespace fs = std::filesystem;

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::map<std::string, double>& Baseline() {
  static std::map<std::string, double> seconds;
  return seconds;
}

// A disc folder holding one table file, made once.
struct BenchFiles {
  fs::path folder;
  fs::path sheetDisc, databaseDisc;
  fs::path sheet, database;
  bool ok = false;

  BenchFiles() {
    folder = fs::temp_directory_path() / ("tessel-tables-bench-" + std::to_string(getpid()));
    sheetDisc = folder / "sheet";
    databaseDisc = folder / "database";
    fs::create_directories(sheetDisc);
    fs::create_directories(databaseDisc);
    sheet = sheetDisc / "samples.xls";
    database = databaseDisc / "samples.mdb";
    const std::string tools = TESSEL_TABLE_FIXTURE_TOOLS;
    const std::string sheetCommand = "/usr/bin/python3 '" + tools + "/make_bench_sheet.py' '" +
                                     sheet.string() + "' 60000";
    const std::string databaseCommand = "/usr/bin/python3 '" + tools +
                                        "/make_databases.py' --large '" + database.string() +
                                        "' 100000 >/dev/null";
    ok = std::system(sheetCommand.c_str()) == 0 && std::system(databaseCommand.c_str()) == 0 &&
         fs::exists(sheet) && fs::exists(database);
  }
  ~BenchFiles() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

BenchFiles& Files() {
  static BenchFiles files;
  return files;
}

void BM_SheetLibraryAlone(benchmark::State& state) {
  if (!Files().ok) return state.SkipWithError("the benchmark's files could not be written");
  std::size_t cells = 0;
  const double begin = Now();
  for (auto _ : state) {
    const void* xl = nullptr;
    if (freexl_open(Files().sheet.c_str(), &xl) != FREEXL_OK)
      return state.SkipWithError("FreeXL did not open the sheet");
    unsigned int sheets = 0;
    freexl_get_info(xl, FREEXL_BIFF_SHEET_COUNT, &sheets);
    cells = 0;
    for (unsigned short s = 0; s < sheets; ++s) {
      freexl_select_active_worksheet(xl, s);
      unsigned int rows = 0;
      unsigned short columns = 0;
      freexl_worksheet_dimensions(xl, &rows, &columns);
      for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
          FreeXL_CellValue value;
          if (freexl_get_cell_value(xl, r, c, &value) == FREEXL_OK) ++cells;
          benchmark::DoNotOptimize(value);
        }
      }
    }
    freexl_close(xl);
  }
  Baseline()["sheet"] = (Now() - begin) / static_cast<double>(state.iterations());
  state.counters["cells"] = static_cast<double>(cells);
}

void BM_DatabaseLibraryAlone(benchmark::State& state) {
  if (!Files().ok) return state.SkipWithError("the benchmark's files could not be written");
  std::size_t rows = 0;
  const double begin = Now();
  for (auto _ : state) {
    MdbHandle* mdb = mdb_open(Files().database.c_str(), MDB_NOFLAGS);
    if (!mdb || !mdb_read_catalog(mdb, MDB_TABLE))
      return state.SkipWithError("libmdb did not open the database");
    rows = 0;
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
      auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
      if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry)) continue;
      MdbTableDef* table = mdb_read_table(entry);
      if (!table) continue;
      mdb_read_columns(table);
      mdb_rewind_table(table);
      std::vector<std::vector<char>> values(table->num_cols, std::vector<char>(MDB_BIND_SIZE));
      std::vector<int> lengths(table->num_cols);
      for (unsigned int c = 0; c < table->num_cols; ++c)
        mdb_bind_column(table, static_cast<int>(c) + 1, values[c].data(), &lengths[c]);
      while (mdb_fetch_row(table)) ++rows;
      mdb_free_tabledef(table);
    }
    mdb_close(mdb);
  }
  Baseline()["database"] = (Now() - begin) / static_cast<double>(state.iterations());
  state.counters["rows"] = static_cast<double>(rows);
}

// The pages and the CSV files of a disc folder holding one table file, as
// tesselcd-startpage makes them.
void PagesAndCsv(benchmark::State& state, const fs::path& disc, const char* baseline) {
  if (!Files().ok) return state.SkipWithError("the benchmark's files could not be written");
  std::size_t bytes = 0, csvBytes = 0, rows = 0;
  const double begin = Now();
  for (auto _ : state) {
    const startpage::DiscView view = startpage::ReadDisc(disc.string() + "/");
    if (view.tableFiles.empty() || view.tableFiles.back().tables.empty())
      return state.SkipWithError("the table file was not read");
    rows = view.tableFiles.back().tables.front().rows;
    const std::string list = startpage::TablesList(view);
    bytes = list.size();
    csvBytes = 0;
    for (const startpage::PageFile& page : startpage::TablePages(view)) {
      bytes += page.bytes.size();
      if (page.path.ends_with(".csv")) csvBytes += page.bytes.size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  const double seconds = (Now() - begin) / static_cast<double>(state.iterations());
  if (Baseline().count(baseline)) state.counters["ratio"] = seconds / Baseline()[baseline];
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["csv_MB"] = static_cast<double>(csvBytes) / 1e6;
  state.counters["pages_KB"] = static_cast<double>(bytes - csvBytes) / 1e3;
}

void BM_SheetPagesAndCsv(benchmark::State& state) { PagesAndCsv(state, Files().sheetDisc, "sheet"); }
void BM_DatabasePagesAndCsv(benchmark::State& state) {
  PagesAndCsv(state, Files().databaseDisc, "database");
}

class CountingSink : public tables::TableSink {
 public:
  void BeginTable(const std::string&, const std::vector<tables::Column>&, std::size_t) override {}
  void Row(const std::vector<tables::Cell>&) override {}
  void EndTable() override {}
};

// The pages of this process resident now, in KiB.
long ResidentKiB() {
  long pages = 0, resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The reader's peak: a process of its own reads the file as the tools do,
// so that the largest child it waits for is that one reader.
void ReaderMemory(benchmark::State& state, const fs::path& file) {
  if (!Files().ok) return state.SkipWithError("the benchmark's files could not be written");
  long readerKiB = 0, toolKiB = 0;
  for (auto _ : state) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return state.SkipWithError("no pipe");
    const pid_t pid = fork();
    if (pid == 0) {
      close(pipeFds[0]);
      CountingSink sink;
      const long atFork = ResidentKiB();
      const tables::TableFileRead read = tables::ReadTableFileIsolated(file.string(), sink);
      rusage children{};
      getrusage(RUSAGE_CHILDREN, &children);
      const long figures[2] = {read.ok() ? children.ru_maxrss : -1, atFork};
      const ssize_t written = write(pipeFds[1], figures, sizeof figures);
      _exit(written == sizeof figures ? 0 : 1);
    }
    close(pipeFds[1]);
    long figures[2] = {-1, 0};
    const ssize_t got = read(pipeFds[0], figures, sizeof figures);
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != sizeof figures || figures[0] < 0) return state.SkipWithError("the reader failed");
    readerKiB = figures[0];
    toolKiB = figures[1];
  }
  const double fileMiB = static_cast<double>(fs::file_size(file)) / (1 << 20);
  const double addedMiB = static_cast<double>(readerKiB - toolKiB) / 1024;
  state.counters["reader_peak_MiB"] = static_cast<double>(readerKiB) / 1024;
  state.counters["tool_at_fork_MiB"] = static_cast<double>(toolKiB) / 1024;
  state.counters["added_MiB"] = addedMiB;  // beyond the tool's pages at the fork
  state.counters["goal_MiB"] = 64 + fileMiB;
}

void BM_SheetReaderMemory(benchmark::State& state) { ReaderMemory(state, Files().sheet); }
void BM_DatabaseReaderMemory(benchmark::State& state) { ReaderMemory(state, Files().database); }

}  // namespace

// Ratios need several iterations of both sides whatever --benchmark_min_time says.
BENCHMARK(BM_SheetLibraryAlone)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SheetPagesAndCsv)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatabaseLibraryAlone)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatabasePagesAndCsv)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SheetReaderMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatabaseReaderMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
