#pragma once
// The publisher's disc checks. Each reads a disc tree the way the program
// would, through the program's own path mapping, folder tables, file list rule,
// photo index reader and JPEG decoder, and returns what it found. No windows.
//
// `root` is the disc folder as the program's ProgramFolder() would be: a host
// path ending in its delimiter (tools::DiscRoot makes one). Program paths are
// that root followed by the disc's relative paths, written with backslashes.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/findings.h"
#include "checker/table_reads.h"

namespace checker {

// Called now and then during the long checks; total is 0 when not known.
using ProgressFn = std::function<void(std::string_view phase, std::size_t done, std::size_t total)>;

// How a start page at the disc root stands against the content: what the
// start page's maker finds when it compares that page's links with those of
// a page made now. The checker knows the finding, the maker knows its pages;
// tesselcd-check joins the two.
struct StartPageDrift {
  bool present = false;  // a start page is there; none is no finding
  std::string page;      // its top page, relative to the root ("index.html")
  std::vector<std::string> gone;   // links it has that a fresh one would not
  std::vector<std::string> added;  // links a fresh one would have that it lacks
};
using StartPageDriftFn =
    std::function<StartPageDrift(const std::string& root, const TableReads* tables)>;

struct CheckOptions {
  // Decode every listed picture (at 1/8 scale, which reads all of its data)
  // instead of its header only. Finds damaged picture data, at several times
  // the cost.
  bool deepDecode = false;
  ProgressFn progress;
  // A host path to an accept file that replaces the disc's own
  // tesselcd-check.accept; empty: the disc's own, when it has one.
  std::string acceptFile;
  // Compares a start page at the root with the content; without it, start
  // pages are not looked at.
  StartPageDriftFn startPageDrift;
};

// The readme, the two setup programs, the seven publication folders, the
// appendices folder and its four tables, the photo index and home.jpg:
// present, missing, or found only without regard to letter case. home.jpg is
// decoded as the program decodes it at start-up.
Findings CheckFixedPaths(const std::string& root);

// How many PDF files each publication folder's list would show.
Findings CheckPublications(const std::string& root);

// The photo index line by line (what stops the gallery from opening, lines
// that are dropped or misread), its categories, and the pictures it lists.
Findings CheckPhotoIndex(const std::string& root, const CheckOptions& options = {});

// Every file and folder name under the root that would break on another
// system: long names, names differing only in letter case, names Windows
// cannot hold.
Findings CheckNames(const std::string& root, const CheckOptions& options = {});

// A start page at the root (index.html) whose links no longer match the
// content, as `drift` tells; none at all is no finding.
Findings CheckStartPage(const std::string& root, const StartPageDriftFn& drift);

// The GIS layers (every .shp): damaged ones, with the file and record, and
// those without a projection file.
Findings CheckLayers(const std::string& root);

// The field-data tables (every .xls and .mdb, the start page's folder left
// out), each read in a process of its own: damaged, password-protected,
// too large or of another kind; a sound one with its sheets or tables and
// their rows. One file after the other, from the calling thread.
Findings CheckTables(const std::string& root, const CheckOptions& options = {});

// The program itself at the root, when it is there already.
Findings CheckProgram(const std::string& root);

// All of the above, in that order (program first), with the findings the
// accept file names marked as accepted, then the accept file's own findings.
Findings CheckDisc(std::string_view folder, const CheckOptions& options = {});
// The same, handing each finding to `out` as it is found: what a disc of
// millions of findings needs.
void CheckDisc(std::string_view folder, const CheckOptions& options, FindingSink& out);

}  // namespace checker
