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

}  // namespace readers
