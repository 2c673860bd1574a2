#pragma once
// The disc as the start page sees it: what the menu program shows, read with
// the program's own rules (fixed paths, the PDF lists' mask and order, the
// photo index reader and the gallery's name rules), so the pages (pages.h)
// show what the program shows.
//
// `root` is a disc folder as tools::DiscRoot gives it (tools_shared/disc_files.h).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "readers/layers.h"
#include "start_page/table_view.h"

namespace startpage {

// The program's name, where the disc's readme gives no title.
inline constexpr std::string_view kProgramName = "TesselCD";

// The folder of the pages, beside index.html.
inline constexpr std::string_view kFolder = "start";
inline constexpr std::string_view kIndexPage = "index.html";
// The gallery's small pictures (small_pictures.h), relative to the
// output root: one file per distinct picture, numbered in the order the page
// lists them, so their names follow from the lists alone.
inline constexpr std::string_view kPicturesFolder = "start/pictures";

// One list of the publications dialog: an author and a publication type.
struct PublicationList {
  std::string author;  // the dialog's labels
  std::string type;
  std::string folder;  // relative to the root, as stored, "/"-separated; "" when none
  // What the dialog shows instead of a list ("" when it shows the list): the
  // error box of a folder that is missing or cannot be read.
  std::string failure;
  std::vector<std::string> files;  // stored names, in the list's order
};

// One entry of a gallery category: a record's picture name as the list shows
// it, and what choosing it shows.
struct GalleryEntry {
  std::string name;     // field 1 of the record (upper-cased), shown as UTF-8
  std::string picture;  // the picture relative to the root, as stored; "" on failure
  std::string caption;  // UTF-8; the first record's caption for this name
  std::string failure;  // the gallery's message, "" when the picture shows
  // The small picture the page embeds, relative to the output root
  // (small_pictures.h); "" when the original serves. Its size once made,
  // 0 until then.
  std::string small;
  int smallWidth = 0;
  int smallHeight = 0;
};

struct GalleryCategory {
  std::string label;
  std::vector<GalleryEntry> entries;
};

struct Gallery {
  // Set when the gallery does not open (its message), else empty.
  std::string failure;
  std::vector<GalleryCategory> categories;
};

// A fixed file the menu opens: present as stored, or missing.
struct DiscFile {
  std::string label;
  std::string path;  // relative to the root, as stored when present, "/"-separated
  bool present = false;
};

struct DiscView {
  std::string title;  // the readme's first line, else the program's name
  bool homePicture = false;
  std::string readme;  // UTF-8; empty when there is none
  bool readmePresent = false;
  std::vector<PublicationList> publications;
  std::vector<DiscFile> tables;
  std::vector<DiscFile> setupPrograms;
  Gallery gallery;
  std::vector<layers::Layer> layers;  // the disc's GIS layers (readers/layers.h)
  // The field-data tables (table_view.h): the menu's four (`tables`), then
  // every other .xls and .mdb, read as far as tableDetail says.
  std::vector<TableFileView> tableFiles;
  TableDetail tableDetail = TableDetail::kNone;
};

// Reads the disc the way the program does, and names the small pictures
// without making them. The table files are read as `tables` says, in
// processes of their own; with kLinks a file `known` holds is not read again.
DiscView ReadDisc(const std::string& root, TableDetail tables = TableDetail::kPages,
                  const KnownTableReads* known = nullptr);

// The gallery's message for a picture whose data cannot be decoded: the
// program shows nothing for it, the page says why.
inline constexpr std::string_view kUndecodableText = "This picture cannot be shown: its data is damaged.";

}  // namespace startpage
