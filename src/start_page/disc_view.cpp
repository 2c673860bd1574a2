/*
 * Reads a disc folder into one DiscView. ReadDisc is the entry point and fills the view part by
 * part, helped by the functions above it. A missing publication folder or gallery picture becomes
 * a failure text, and a missing fixed file a false flag, so the rest of the disc is still read.
 * Order matters twice: the table files are read before the gallery, and small pictures are
 * numbered once the gallery's lists are complete.
 */
#include "start_page/disc_view.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>

#include "disc/disc_paths.h"
#include "disc/file_list_rule.h"
#include "disc/photo_index.h"
#include "disc/picture_names.h"
#include "host/host.h"
#include "tools_shared/disc_files.h"
#include "tools_shared/picture_decode.h"

namespace startpage {
namespace {

// The program's own texts, from its layouts and handlers: what its lists and
// the gallery's messages say.
constexpr std::string_view kPublicationMask = "*.pdf";
// The positions in kAuthors and kTypes are the numbers handed to PublicationFolder, so reordering
// either array would put lists under the wrong labels.
constexpr std::array<std::string_view, 2> kAuthors = {"Mara Quist", "Olev Sande"};
constexpr std::array<std::string_view, 4> kTypes = {"Bulletins", "Open Files", "Vorn Papers",
                                                    "Figures"};
// Entry i labels the file that AppendixFileName(i) names; keep both in the same order.
constexpr std::array<std::string_view, 4> kTables = {
    "1998 Tarsk case study geochemistry", "1998 and 1999 Regional Geochemistry",
    "1998 Regional Till Sample forms and geochemistry",
    "1999 Regional Till Sample forms and geochemistry"};
// Entry k labels the records flagged in CategoryField(k).
constexpr std::array<std::string_view, kCategoryCount> kCategories = {
    "Drill Core", "Outcrop", "Hand Sample", "Structure", "Miscellaneous"};
constexpr std::string_view kIndexCannotOpen = "Error opening file photo gallery index file";
constexpr std::string_view kGenericError = "An unexpected error occurred in the program.";
// The entry's name is appended directly, with no space after the dash.
constexpr std::string_view kNotAPicture = "Ha! Ha! Trying to display PDF -";
constexpr std::string_view kNoSuchPicture = "Yikes! File does not exist";

std::string Slashed(std::string_view relative) { return tools::Shown(relative); }

// A fixed path: present (its stored form) or not.
DiscFile Fixed(const std::string& root, std::string_view label, const std::string& relative) {
  // The path starts as the display form of the fixed path, so a missing file still has one to
  // show; the stored form replaces it only when the file is found.
  DiscFile file{std::string(label), Slashed(relative), false};
  if (host::FileExists(root + relative)) {
    file.present = true;
    file.path = tools::StoredRelative(root, host::MapPath(root + relative));
  }
  return file;
}

// Gives one list for every author and type pair, 2 x 4 = 8, ordered by author and then type.
std::vector<PublicationList> ReadPublications(const std::string& root) {
  std::vector<PublicationList> lists;
  for (std::uint8_t author = 0; author < kAuthors.size(); ++author) {
    for (std::uint8_t type = 0; type < kTypes.size(); ++type) {
      PublicationList list{std::string(kAuthors[author]), std::string(kTypes[type]), {}, {}, {}};
      // A null folder means the pair has none: its list is still added, with folder, failure and
      // files all empty.
      if (const char* folder = PublicationFolder(author, type)) {
        const std::string path = root + folder;
        std::vector<host::DirEntry> entries;
        if (!host::DirectoryExists(path)) {
          list.failure = "Cannot open folder " + Slashed(folder) + ".";
        } else if (!host::ListDirectory(host::MapPath(path), entries, host::ListOrder::kAsListed)) {
          list.failure = "Cannot read folder " + Slashed(folder) + ".";
        } else {
          list.folder = tools::StoredRelative(root, host::MapPath(path));
          // SelectFiles returns positions in entries, and their order becomes the list's order.
          for (const std::size_t i : filelist::SelectFiles(entries, kPublicationMask))
            list.files.push_back(entries[i].name);
        }
      }
      lists.push_back(std::move(list));
    }
  }
  return lists;
}

// Whether the picture's header decodes as the program's decoder reads it.
bool Decodes(const std::string& hostPath) {
  constexpr std::size_t kPrefix = 64 * 1024;
  host::RegularFile file;
  if (!file.Open(hostPath).ok()) return false;
  // The minimum is taken before the cast, so the buffer is at most 65536 bytes however large the
  // file is.
  std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(file.Size(), kPrefix)), '\0');
  std::size_t done = 0;
  // A read may deliver less than asked for, so the loop goes on until the buffer is full or a read
  // gives nothing.
  while (done < bytes.size()) {
    std::size_t got = 0;
    if (!file.Read(bytes.data() + done, bytes.size() - done, got).ok()) return false;
    if (got == 0) break;
    done += got;
  }
  // Drops the zero fill left over when the file ended early, so the decoder sees only bytes that
  // were read.
  bytes.resize(done);
  if (tools::DecodeJpeg(bytes, tools::Decode::kHeader).ok()) return true;
  // A header beyond the first bytes: the whole file, as the program reads it.
  if (file.Size() <= done) return false;
  file.Close();
  return tools::ReadFile(hostPath, bytes).ok() &&
         tools::DecodeJpeg(bytes, tools::Decode::kHeader).ok();
}

// One small picture per distinct picture, numbered in list order.
void NameSmallPictures(Gallery& gallery) {
  std::map<std::string, std::string> named;  // picture -> its small picture
  for (GalleryCategory& category : gallery.categories) {
    for (GalleryEntry& entry : category.entries) {
      if (entry.picture.empty()) continue;
      // try_emplace adds an empty name only for a new picture, and size() then already counts it:
      // the first becomes start/pictures/1.jpg. A picture listed again, even in another category,
      // takes the name it has and uses up no number.
      auto [at, added] = named.try_emplace(entry.picture);
      if (added)
        at->second = std::string(kPicturesFolder) + "/" + std::to_string(named.size()) + ".jpg";
      entry.small = at->second;
    }
  }
}

// An index that cannot be opened sets the failure but still yields all the categories; a
// PhotoIndexError yields the failure and no categories.
Gallery ReadGallery(const std::string& root) {
  Gallery gallery;
  const std::string folder = root + kGalleryFolder;
  PhotoIndex index;
  try {
    if (LoadPhotoIndexFile(folder + kPhotoIndexFileName, index) == PhotoIndexLoad::kCannotOpen) {
      // The gallery says so, then opens with empty lists.
      gallery.failure = std::string(kIndexCannotOpen);
    }
  } catch (const PhotoIndexError&) {
    gallery.failure = std::string(kGenericError);
    return gallery;  // the gallery does not open
  }
  for (int k = 0; k < kCategoryCount; ++k) {
    GalleryCategory category{std::string(kCategories[static_cast<std::size_t>(k)]), {}};
    for (std::size_t i = 0; i < index.Count(); ++i) {
      // A record is tested against every category, so one flagged YES in two appears in both, and
      // one flagged in none appears nowhere.
      if (!index.FieldEqualsUpper(i, CategoryField(k), "YES")) continue;
      // The name stays in its Windows-1252 bytes for the path and the comparisons below; only the
      // shown copy is UTF-8.
      const std::string name(index.Field(i, kFileNameField));
      GalleryEntry entry;
      entry.name = host::Cp1252ToUtf8(name);
      const std::string path = folder + name;
      // The first check that fails decides the message. The name rules come before the disk is
      // touched, and decoding is tried only on a file that exists.
      if (!IsGalleryPictureName(name)) {
        entry.failure = std::string(kNotAPicture) + entry.name;
      } else if (!IsGalleryFileName(name) || !host::FileExists(path)) {
        entry.failure = std::string(kNoSuchPicture);
      } else if (!Decodes(host::MapPath(path))) {
        entry.failure = std::string(kUndecodableText);
      } else {
        entry.picture = tools::StoredRelative(root, host::MapPath(path));
        // The caption comes from the first record with this name, whether or not that is record i:
        // if records 2 and 5 share a name, both entries show record 2's caption.
        for (std::size_t j = 0; j < index.Count(); ++j) {
          if (index.Field(j, kFileNameField) != name) continue;
          entry.caption = host::Cp1252ToUtf8(index.Field(j, kCaptionField));
          break;
        }
      }
      // Failed entries are kept too, with an empty picture, which NameSmallPictures skips.
      category.entries.push_back(std::move(entry));
    }
    gallery.categories.push_back(std::move(category));
  }
  NameSmallPictures(gallery);
  return gallery;
}

}  // namespace

DiscView ReadDisc(const std::string& root, TableDetail tables, const KnownTableReads* known) {
  DiscView disc;
  disc.title = std::string(kProgramName);
  const std::string readme = root + kReadmeFile;
  std::string bytes;
  if (host::FileExists(readme) && tools::ReadFile(host::MapPath(readme), bytes).ok()) {
    disc.readmePresent = true;
    // With carriage returns gone, lines end in a bare newline, so the title cut out below cannot
    // end in a stray one.
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
    disc.readme = host::ToDisplayUtf8(bytes);
    const std::string first = disc.readme.substr(0, disc.readme.find('\n'));
    // Trims blanks and tabs: for "  Till data " a is 2 and b is 10, giving 9 characters. A first
    // line with nothing else in it leaves the program's name as title.
    const std::size_t a = first.find_first_not_of(" \t"), b = first.find_last_not_of(" \t");
    if (a != std::string::npos) disc.title = first.substr(a, b - a + 1);
  }
  disc.homePicture = host::FileExists(root + kHomePicture) &&
                     tools::StoredExactly(root, kHomePicture);
  disc.publications = ReadPublications(root);
  for (int i = 0; i < 4; ++i) {
    disc.tables.push_back(Fixed(root, kTables[static_cast<std::size_t>(i)],
                                std::string(kAppendicesFolder) + AppendixFileName(i)));
  }
  // The tables first, before anything that might start a thread: each is
  // read in a child process, forked from this one (readers/isolated.h).
  std::vector<MenuTableFile> menuTables;
  // Missing files are passed on as well, with present false, so the menu's four tables keep their
  // places.
  for (const DiscFile& table : disc.tables) menuTables.push_back({table.label, table.path, table.present});
  disc.tableFiles = ReadTables(root, menuTables, tables, known);
  disc.tableDetail = tables;
  disc.setupPrograms.push_back(
      Fixed(root, "ArcExplorer (map viewer)", InstallerRelativePath(kArcExplorerSetup)));
  disc.setupPrograms.push_back(
      Fixed(root, "Acrobat Reader (PDF reader)", InstallerRelativePath(kAcrobatReaderSetup)));
  disc.gallery = ReadGallery(root);
  disc.layers = layers::ReadLayers(root);
  return disc;
}

}  // namespace startpage
