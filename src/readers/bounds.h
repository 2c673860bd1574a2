#pragma once
// What the readers of the disc's content formats take from a file at most, in
// one place: a hostile or careless file costs no more than this, whatever its
// headers claim.

#include <cstddef>
#include <cstdint>

namespace readers {

// GIS layers (layers.h).
inline constexpr std::uint64_t kMaxLayerFileBytes = 1ull << 31;  // per file of a layer
inline constexpr std::size_t kMaxLayerVertices = 10'000'000;     // per layer
inline constexpr std::size_t kMaxLayerRows = 200;                // table rows kept for the page
inline constexpr std::size_t kMaxLayerProblems = 20;             // problems listed per layer
inline constexpr std::size_t kMaxProjectionBytes = 64 * 1024;    // of a .prj, read for its name
inline constexpr std::size_t kMaxCodePageBytes = 256;            // of a .cpg

// Excel workbooks (workbook.h): the file, and the cells of all its sheets
// (rows times columns, empty cells counted, as FreeXL allocates them).
inline constexpr std::uint64_t kMaxWorkbookFileBytes = 1ull << 31;
inline constexpr std::uint64_t kMaxWorkbookCells = 10'000'000;

// Access databases (database.h): the file (2 GiB is the format's own
// limit), and the cells of its user tables (rows times columns).
inline constexpr std::uint64_t kMaxDatabaseFileBytes = 1ull << 31;
inline constexpr std::uint64_t kMaxDatabaseCells = 10'000'000;

// The field-data tables (.xls, .mdb): each file is read in a process of its
// own (isolated.h), which these limits end. A legitimate table fits well
// inside them; a hostile one that spins, hangs or swells costs no more.
// - Memory: the largest workbook sheet (65,536 rows) held cell by cell, with
//   a text per date cell, stays in the hundreds of MiB; a database is read a
//   page at a time. 1 GiB leaves room for both and for the library's copies.
// - Processor time: a legitimate file of the largest size the formats allow
//   is read in seconds; a crafted date that the workbook library builds a
//   day at a time could take hours. 60 s is ample for the one, short for the
//   other.
// - Wall clock: three times the processor time, for a slow drive (a 1 GiB
//   file at 6 MB/s), and the end of a reader that waits without working.
// - Output: a database file is at most 2 GiB (the format's own limit), and
//   its values as text about as long; the tool holds it in memory, so no
//   more.
inline constexpr std::uint64_t kTableReaderMemoryBytes = 1ull << 30;
inline constexpr double kTableReaderCpuSeconds = 60;
inline constexpr double kTableReaderWallSeconds = 180;
inline constexpr std::uint64_t kTableReaderOutputBytes = 2ull << 30;

}  // namespace readers
