#pragma once
// The disc's start page: plain HTML and one style sheet that any browser opens
// from the disc root (index.html, and its pages in start/), for systems the
// menu program does not run on. It is made from what the program reads, with
// the program's own rules (fixed paths, the PDF lists' mask and order, the
// photo index reader and the gallery's name rules), so it shows what the
// program shows. No script, nothing from a network, every link relative.
//
// `root` is a disc folder as disc_checks.h describes it (DiscRoot).

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "checker/layers.h"

namespace startpage {

// The folder of the pages, beside index.html.
inline constexpr std::string_view kFolder = "start";
inline constexpr std::string_view kIndexPage = "index.html";
// The gallery's small pictures (start_page_pictures.h), relative to the
// output root: one file per distinct picture, numbered in the order the page
// lists them, so their names follow from the lists alone.
inline constexpr std::string_view kPicturesFolder = "start/pictures";

// --- text in a page ---------------------------------------------------------------

// UTF-8 text as HTML text or attribute value: & < > " ' escaped.
std::string Escape(std::string_view utf8);

// One path component for a relative URL: every byte but A-Z a-z 0-9 - . _ ~
// as %XX (so UTF-8 text comes out as its UTF-8 bytes percent-encoded).
std::string PercentEncode(std::string_view component);

// A path relative to the disc root ("/" or "\" separated, stored names) as a
// relative URL: each component shown as UTF-8 (host::ToDisplayUtf8) and
// percent-encoded, joined by "/".
std::string RelativeUrl(std::string_view relativePath);

// --- what the program shows -------------------------------------------------------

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
  // (start_page_pictures.h); "" when the original serves. Its size once made,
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
  std::vector<layers::Layer> layers;  // the disc's GIS layers (layers_page.h)
};

// Reads the disc the way the program does, and names the small pictures
// without making them.
DiscView ReadDisc(const std::string& root);

// The gallery's message for a picture whose data cannot be decoded: the
// program shows nothing for it, the page says why.
inline constexpr std::string_view kUndecodableText = "This picture cannot be shown: its data is damaged.";

// --- the pages ----------------------------------------------------------------------

struct PageFile {
  std::string path;  // relative to the output root, "/"-separated
  std::string bytes;
};

// index.html, the pages of start/ and their style sheet and logo. The
// gallery's small pictures are MakeSmallPictures' files; until they are
// made, the pages name them without their sizes.
std::vector<PageFile> MakePages(const DiscView& disc);

// What every page carries: no script runs, and only the disc's own files
// load (pictures, the style sheet), so a name or caption that slips through
// as markup can never become a program.
inline constexpr std::string_view kContentPolicy =
    "default-src 'none'; img-src 'self'; style-src 'self'; base-uri 'none'; form-action 'none'";

// A page of start/ with the site's head, header and footer around `body`;
// `current` is the menu entry it belongs to ("viewer.html" ...).
std::string SitePage(const DiscView& disc, std::string_view current, std::string_view heading,
                     const std::string& body);

// The GIS layers' part of the site, made in layers_page.cpp (layers_page.h
// has the rest of it): start/layers.html and a page per layer, the Viewer
// page's paragraph that leads there, and their part of the style sheet.
std::vector<PageFile> LayerPages(const DiscView& disc);
std::string LayersLink(const DiscView& disc);
std::string_view LayersStyle();

// Writes the pages under `outputFolder` (a host path), making start/; false
// with `error` set when a file cannot be written.
bool WritePages(const std::vector<PageFile>& pages, const std::string& outputFolder,
                std::string& error);

// Every href and src of the HTML pages among `pages`.
std::set<std::string> LinksOf(const std::vector<PageFile>& pages);

// The program's lists as JSON, for tests that compare a page with them:
// {"title", "publications": [{"author", "type", "failure", "files": [url...]}],
//  "gallery": {"failure", "categories": [{"label", "entries": [{"name",
//  "picture" (url or ""), "caption", "failure"}]}]}} with every URL relative
// to the root.
std::string ListsJson(const DiscView& disc);

}  // namespace startpage
