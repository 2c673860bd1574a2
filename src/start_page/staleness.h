#pragma once
// Whether a start page at the disc root still links what the content holds:
// its links against those of the pages made now (the small pictures left
// out: their names follow from the lists, and one whose photo decodes only
// as far as its header is the photo itself). The checker turns the answer
// into its finding.

#include <string>
#include <vector>

#include "start_page/table_view.h"

namespace startpage {

struct Staleness {
  bool present = false;            // index.html is at the root
  std::vector<std::string> gone;   // links the page has that a fresh one would not, sorted
  std::vector<std::string> added;  // links a fresh page would have that it lacks, sorted
};

// `root` is a disc folder as tools::DiscRoot gives it. The table files are
// read for their sheets' and tables' names and rows only (the pages' links
// follow from them), and not at all when `known` holds their reads already.
Staleness CompareWithDisc(const std::string& root, const KnownTableReads* known = nullptr);

}  // namespace startpage
