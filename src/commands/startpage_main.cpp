// tesselcd-startpage: writes the disc's start page (index.html and start/)
// for a content folder, from what TesselCD shows on it.

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "start_page/disc_view.h"
#include "start_page/pages.h"
#include "start_page/small_pictures.h"
#include "tools_shared/disc_files.h"

namespace {

constexpr char kUsage[] =
    "Usage: tesselcd-startpage CONTENT_FOLDER OUTPUT_FOLDER\n"
    "       tesselcd-startpage --list CONTENT_FOLDER\n"
    "\n"
    "Writes the disc's start page into OUTPUT_FOLDER: index.html, and its pages,\n"
    "style sheet and logo in start/, with a small copy of each photo in\n"
    "start/pictures/, and each sheet and table of the disc's .xls and .mdb\n"
    "files as a page (start/table-*.html) and as a CSV file (start/tables/).\n"
    "Any web browser opens index.html from the disc root: the publications,\n"
    "viewer, photos, database, readme and contacts as the menu program shows\n"
    "them, for systems the program does not run on.\n"
    "OUTPUT_FOLDER may be CONTENT_FOLDER itself; nothing else is written.\n"
    "\n"
    "  --list   print the program's lists for CONTENT_FOLDER as JSON instead\n";

}  // namespace

int main(int argc, char** argv) {
  try {
    // Without arguments argv[1] is null, and a string_view must not be built from that.
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "-h" || first == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Must come before the general test below, which refuses a first argument that starts with
    // "-". "--list" with no folder, or with too many arguments, falls through to that test and
    // ends with the usage text and status 2.
    if (argc == 3 && first == "--list") {
      if (!host::DirectoryExists(argv[2])) {
        std::fprintf(stderr, "tesselcd-startpage: %s is not a folder\n", argv[2]);
        return 2;
      }
      const std::string json = startpage::ListsJson(
          startpage::ReadDisc(tools::DiscRoot(argv[2]), startpage::TableDetail::kNone));
      std::fwrite(json.data(), 1, json.size(), stdout);
      return 0;
    }
    if (argc != 3 || first.starts_with("-")) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    if (!host::DirectoryExists(argv[1])) {
      std::fprintf(stderr, "tesselcd-startpage: %s is not a folder\n", argv[1]);
      return 2;
    }
    // Only the content folder is turned into a disc root; the output folder goes to WritePages as
    // it was given.
    const std::string root = tools::DiscRoot(argv[1]);
    startpage::DiscView disc = startpage::ReadDisc(root);
    // Must run before MakePages: it makes the small pictures that `disc` so far only names, and
    // pages made earlier would name them without their sizes.
    std::vector<startpage::PageFile> pages = startpage::MakeSmallPictures(root, disc);
    // Pictures and pages are gathered in one list, so a single WritePages call writes them all.
    // The strings are moved because the list MakePages returned is not used again.
    for (startpage::PageFile& page : startpage::MakePages(disc)) pages.push_back(std::move(page));
    std::string error;
    if (!startpage::WritePages(pages, argv[2], error)) {
      std::fprintf(stderr, "tesselcd-startpage: %s\n", error.c_str());
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tesselcd-startpage: stopped by an error: %s\n", e.what());
  }
  // Reached only after an exception; a failed write returns 1 as well, while wrong arguments or a
  // folder that does not exist return 2.
  return 1;
}
