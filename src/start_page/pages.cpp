/*
 * Builds the start page's site in memory from a DiscView and writes it to disk. MakePages calls
 * one function per page, adds the style sheet, the logo and the pages for layers and tables, and
 * returns them as relative paths with their bytes. WritePages then stores such a list under an
 * output folder and stops at the first failure. The page functions mostly assemble a body and pass
 * it to SitePage; MenuPage puts its own head and foot around its content, as it lies above the
 * folder that holds the others. ListsJson works apart from the pages and gives the publication and
 * picture lists as JSON.
 */
#include "start_page/pages.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "disc/disc_paths.h"
#include "host/host.h"
#include "start_page/html.h"
#include "start_page/layers_page.h"
#include "start_page/tables_pages.h"

// The logo of the menu's lower left corner (resources/logo-glyph.bmp), built in.
extern const unsigned char kStartPageLogo[];
// The array is declared without a length, so this has to accompany it wherever the bytes are read.
extern const std::size_t kStartPageLogoSize;

namespace startpage {
namespace {

// The program's own texts, from its layouts and handlers.
constexpr std::string_view kWebSite = "http://veltra.example.org/";  // the logo's address
// The line breaks belong to a fixed dialog layout; ViewerPage turns them into spaces so that the
// browser can wrap the text.
constexpr std::string_view kViewerNote =
    "Shapefiles for this project are included on the CD.\n"
    "ArcExplorer 2.0 is also included as a simple free\n"
    "GIS viewer and can be installed from this dialog.";
constexpr std::string_view kFileErrorCaption = "File Error";
constexpr std::string_view kFileErrorText = "File to open does not exist";
// address is the text shown and href the link's target. They differ for the mail entries, whose
// target needs the mailto: scheme.
struct Contact {
  std::string_view label, address, href;
};
constexpr std::array<Contact, 5> kContacts = {{
    {"Veltra Geology Homepage", "http://veltra.example.org", "http://veltra.example.org"},
    {"CD-ROM Questions", "cd@veltra.example.org", "mailto:cd@veltra.example.org"},
    {"Geology Questions:", "geo@veltra.example.org", "mailto:geo@veltra.example.org"},
    {"Veltra Sales Info", "sales@veltra.example.org", "mailto:sales@veltra.example.org"},
    {"Interactive CD Development", "http://tessel.example.org", "http://tessel.example.org"},
}};


std::string FileError() {
  return "<p class=\"failure\" role=\"note\"><strong>" + std::string(kFileErrorCaption) +
         ":</strong> " + std::string(kFileErrorText) + "</p>\n";
}

// This page lies at the top of the output, so its links carry kFolder in front, and "./" opens the
// folder it lies in. Pages inside kFolder go the other way and put "../" before paths on the disc.
std::string MenuPage(const DiscView& disc) {
  std::string h = PageHead(disc.title, "");
  h += "<header class=\"site home\">\n<h1>" + Escape(disc.title) + "</h1>\n</header>\n";
  h += "<main id=\"main\">\n";
  // The size attributes give the browser the proportions before the picture has loaded; the style
  // sheet then scales it to the window. The empty alt text marks it as decoration.
  if (disc.homePicture) {
    h += "<img class=\"home\" src=\"" + std::string(kHomePicture) +
         "\" alt=\"\" width=\"596\" height=\"460\">\n";
  }
  h += "<nav aria-label=\"Menu\">\n<ul class=\"buttons\">\n";
  for (const NavItem& item : kMenuPages) {
    h += "<li><a href=\"" + std::string(kFolder) + "/" + std::string(item.page) + "\"><strong>" +
         std::string(item.label) + "</strong><span>" + std::string(item.description) +
         "</span></a></li>\n";
  }
  h += "<li><a href=\"./\"><strong>Explore CD</strong><span>The disc's folders and "
       "files</span></a></li>\n</ul>\n</nav>\n";
  h += "<p class=\"logo\"><a href=\"" + std::string(kWebSite) + "\"><img src=\"" +
       std::string(kFolder) +
       "/logo.bmp\" alt=\"Veltra Geology Homepage\" width=\"101\" height=\"48\"></a></p>\n";
  h += "<p>The menu program on this disc starts by itself on Windows; on Linux run "
       "<code>autorun.sh</code> or <code>TesselCD</code> from the top folder. This page "
       "shows the same content in any web browser.</p>\n";
  h += "</main>\n";
  return h + PageFoot();
}

// Groups the lists under author headings by watching for a change of author from one list to the
// next, so lists of one author must stand together. Authors A, A, B give two sections, while A, B,
// A would give three.
std::string ReportPage(const DiscView& disc) {
  std::string body =
      "<p>The publications are PDF files: a PDF reader opens them. The lists are those of "
      "the menu's Report window, by author and type.</p>\n";
  std::string_view author;
  for (const PublicationList& list : disc.publications) {
    if (list.author != author) {
      // An empty author means that no section is open yet, so there is nothing to close before the
      // first one. The same test after the loop closes the last section.
      if (!author.empty()) body += "</section>\n";
      author = list.author;
      body += "<section>\n<h2>" + Escape(list.author) + "</h2>\n";
    }
    body += "<h3>" + Escape(list.type) + "</h3>\n";
    // A failure goes before the empty check, so that a list that could not be read is not reported
    // as having no publications.
    if (!list.failure.empty()) {
      body += "<p class=\"failure\">" + Escape(list.failure) + "</p>\n";
    } else if (list.files.empty()) {
      body += "<p class=\"empty\">No publications.</p>\n";
    } else {
      body += "<ul class=\"files\" data-author=\"" + Escape(list.author) + "\" data-type=\"" +
              Escape(list.type) + "\">\n";
      for (const std::string& name : list.files) {
        // The link is made from the name as stored, so that it matches the file on the disc; only
        // the visible label is converted for display.
        body += "<li>" + Link("../" + RelativeUrl(list.folder + "/" + name),
                              host::ToDisplayUtf8(name)) +
                "</li>\n";
      }
      body += "</ul>\n";
    }
  }
  if (!author.empty()) body += "</section>\n";
  return SitePage(disc, "report.html", "Report", body);
}

std::string ViewerPage(const DiscView& disc) {
  std::string body = "<p class=\"note\">";
  for (const char c : kViewerNote) body += c == '\n' ? ' ' : c;
  body += "</p>\n";
  for (const DiscFile& setup : disc.setupPrograms) {
    body += "<h2>" + Escape(setup.label) + "</h2>\n";
    // A missing setup program keeps its heading and gets the error text in place of a link, which
    // would lead nowhere.
    if (setup.present) {
      body += "<p>" + Link("../" + RelativeUrl(setup.path), "Setup program") +
              " (" + Escape(setup.path) + "): a setup program that runs on Windows.</p>\n";
    } else {
      body += FileError();
    }
  }
  body += LayersLink(disc);
  return SitePage(disc, "viewer.html", "Viewer", body);
}

std::string DatabasePage(const DiscView& disc) {
  std::string body =
      "<p>The field data: spreadsheet tables (.xls) and databases (.mdb) of the "
      "geochemistry and the till sample forms.</p>\n";
  return SitePage(disc, "database.html", "Database", body + TablesList(disc));
}

// Makes an element id from a label: ASCII letters become lower case and every other byte a hyphen,
// so "Till Pits 2" gives "cat-till-pits--". PhotosPage calls it for the menu link and for the
// section, and the two match because the result depends on the label alone.
std::string Id(std::string_view label) {
  std::string id = "cat-";
  for (const char c : label) id += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a')
                                   : (c >= 'a' && c <= 'z') ? c : '-';
  return id;
}

// Writes a menu of categories that links to the sections below it, then a section per category. A
// failure of the whole gallery is shown above whatever categories there are, and a failure of one
// entry replaces only that entry's picture.
std::string PhotosPage(const DiscView& disc) {
  std::string body;
  const Gallery& gallery = disc.gallery;
  if (!gallery.failure.empty())
    body += "<p class=\"failure\" role=\"note\">" + Escape(gallery.failure) + "</p>\n";
  if (!gallery.categories.empty()) {
    body += "<nav aria-label=\"Categories\">\n<ul class=\"categories\">\n";
    for (const GalleryCategory& category : gallery.categories) {
      body += "<li><a href=\"#" + Id(category.label) + "\">" + Escape(category.label) + " (" +
              std::to_string(category.entries.size()) + ")</a></li>\n";
    }
    body += "</ul>\n</nav>\n";
  }
  for (const GalleryCategory& category : gallery.categories) {
    body += "<section id=\"" + Id(category.label) + "\">\n<h2>" + Escape(category.label) +
            "</h2>\n";
    // An empty category closes its section here, before the continue, because the closing tags at
    // the end of the loop are skipped.
    if (category.entries.empty()) {
      body += "<p class=\"empty\">No pictures.</p>\n</section>\n";
      continue;
    }
    body += "<ul class=\"gallery\">\n";
    for (const GalleryEntry& entry : category.entries) {
      body += "<li>\n<figure>\n";
      if (entry.failure.empty()) {
        const std::string url = "../" + RelativeUrl(entry.picture);
        std::string alt = entry.caption;
        // Trims blanks and tabs from both ends. A caption of blanks alone is emptied by the first
        // erase; the second then finds nothing, and npos + 1 wraps to 0, which is a valid position
        // in an empty string. The name then stands in as the alt text.
        alt.erase(0, alt.find_first_not_of(" \t"));
        alt.erase(alt.find_last_not_of(" \t") + 1);
        if (alt.empty()) alt = entry.name;
        // The small picture, links on to the original.
        std::string img = url, size;
        // Without a small picture the page shows the original itself, which is why img starts out
        // as url.
        if (!entry.small.empty()) {
          // The small picture's path starts with kFolder and a slash. Both are cut off, because
          // this page lies in that folder: "start/pictures/a.jpg" becomes "pictures/a.jpg". A path
          // without that prefix would lose the wrong characters.
          img = RelativeUrl(entry.small.substr(kFolder.size() + 1));
          // The size is written only when it is known; a width of 0 would make the browser hide
          // the picture.
          if (entry.smallWidth > 0)
            size = " width=\"" + std::to_string(entry.smallWidth) + "\" height=\"" +
                   std::to_string(entry.smallHeight) + "\"";
        }
        body += "<a href=\"" + Escape(url) + "\"><img src=\"" + Escape(img) + "\" alt=\"" +
                Escape(alt) + "\"" + size + " loading=\"lazy\"></a>\n";
        body += "<figcaption><span class=\"name\">" + Escape(entry.name) + "</span> " +
                Escape(entry.caption) + "</figcaption>\n";
      } else {
        body += "<figcaption><span class=\"name\">" + Escape(entry.name) +
                "</span> <span class=\"failure\">" + Escape(entry.failure) +
                "</span></figcaption>\n";
      }
      body += "</figure>\n</li>\n";
    }
    body += "</ul>\n</section>\n";
  }
  return SitePage(disc, "photos.html", "Photos", body);
}

std::string ReadmePage(const DiscView& disc) {
  std::string body;
  if (!disc.readmePresent) {
    body = "<p class=\"failure\">There is no readme.txt on this disc.</p>\n";
  } else {
    // The text is escaped even inside pre, since a browser still reads tags and entities there.
    body = "<p>" + Link("../" + RelativeUrl(kReadmeFile), "readme.txt") +
           " as a plain text file.</p>\n<pre class=\"readme\">" + Escape(disc.readme) +
           "</pre>\n";
  }
  return SitePage(disc, "readme.html", "Readme", body);
}

std::string AboutPage(const DiscView& disc) {
  std::string body = "<h2>Contact</h2>\n<dl class=\"contact\">\n";
  for (const Contact& contact : kContacts) {
    body += "<dt>" + Escape(contact.label) + "</dt>\n<dd>" + Link(contact.href, contact.address) +
            "</dd>\n";
  }
  return SitePage(disc, "about.html", "About", body + "</dl>\n");
}

// The base of the site's one style sheet. MakePages puts the rules for layers and tables after it,
// so at equal weight theirs win, and they can use the colours named under :root. Renaming one of
// those colours means changing its uses in LayersStyle as well.
constexpr std::string_view kStyle = R"css(:root {
  --ink: #1a1a1a; --paper: #ffffff; --muted: #4a4a4a; --accent: #0b4f8a;
  --band: #e8eef4; --fail: #9b1c1c; --focus: #c45100;
}
* { box-sizing: border-box; }
html { font-size: 100%; }
body {
  margin: 0; color: var(--ink); background: var(--paper);
  font: 1rem/1.5 system-ui, -apple-system, "Segoe UI", Roboto, "Noto Sans", sans-serif;
}
a { color: var(--accent); }
a:hover { text-decoration-thickness: 2px; }
a:focus-visible {
  outline: 3px solid var(--focus); outline-offset: 2px; border-radius: 2px;
}
.skip { position: absolute; left: -999rem; }
.skip:focus { position: static; display: block; padding: .5rem 1rem; background: var(--band); }
header.site, main, footer.site { max-width: 72rem; margin: 0 auto; padding: 0 1rem; }
header.site { padding-top: 1rem; padding-bottom: .5rem; border-bottom: 1px solid #c8d2dc; }
header.site.home h1 { margin: .25rem 0; font-size: clamp(1.3rem, 1rem + 2vw, 2.2rem); }
.disc-title { margin: 0 0 .5rem; font-weight: 600; }
.disc-title a { color: var(--ink); text-decoration: none; }
ul.menu { display: flex; flex-wrap: wrap; gap: .25rem 1rem; margin: 0; padding: 0; list-style: none; }
ul.menu a { display: inline-block; padding: .4rem .1rem; }
ul.menu a[aria-current="page"] { font-weight: 700; color: var(--ink); }
main { padding-top: 1rem; padding-bottom: 2rem; }
h1 { font-size: clamp(1.4rem, 1.1rem + 1.5vw, 2rem); line-height: 1.2; }
h2 { font-size: 1.35rem; margin-top: 2rem; }
h3 { font-size: 1.1rem; margin: 1.25rem 0 .25rem; }
img.home { display: block; width: 100%; max-width: 596px; height: auto; margin: 0 auto 1rem; }
ul.buttons {
  display: grid; grid-template-columns: repeat(auto-fit, minmax(12rem, 1fr)); gap: .75rem;
  margin: 0 0 1.5rem; padding: 0; list-style: none;
}
ul.buttons a {
  display: block; height: 100%; padding: .75rem 1rem; border: 1px solid #9fb2c6;
  border-radius: .4rem; background: var(--band); color: var(--ink); text-decoration: none;
}
ul.buttons a:hover { border-color: var(--accent); }
ul.buttons strong { display: block; font-size: 1.15rem; color: var(--accent); }
ul.buttons span { display: block; color: var(--muted); font-size: .95rem; }
.logo img { display: block; }
ul.files { padding-left: 1.25rem; }
ul.files li { margin: .3rem 0; overflow-wrap: anywhere; }
.failure { color: var(--fail); }
.empty { color: var(--muted); }
ul.categories { display: flex; flex-wrap: wrap; gap: .5rem 1.25rem; padding: 0; list-style: none; }
ul.gallery {
  display: grid; grid-template-columns: repeat(auto-fill, minmax(min(100%, 18rem), 1fr));
  gap: 1rem; margin: 0; padding: 0; list-style: none;
}
ul.gallery figure { margin: 0; }
ul.gallery a { display: block; }
ul.gallery img {
  display: block; width: 100%; height: auto; aspect-ratio: 4 / 3; object-fit: contain;
  background: #f0f0f0;
}
figcaption { margin-top: .35rem; overflow-wrap: anywhere; }
figcaption .name { display: block; font-family: ui-monospace, monospace; color: var(--muted); font-size: .9rem; }
pre.readme {
  white-space: pre-wrap; overflow-wrap: anywhere; background: #f6f6f6; padding: 1rem;
  border: 1px solid #ddd; font-size: .95rem;
}
dl.contact dt { font-weight: 600; margin-top: .75rem; }
dl.contact dd { margin: 0; }
footer.site { padding-top: 1rem; padding-bottom: 2rem; border-top: 1px solid #c8d2dc; color: var(--muted); font-size: .9rem; }
@media (min-width: 100rem) { html { font-size: 118%; } }
@media (prefers-reduced-motion: reduce) { * { scroll-behavior: auto; } }
)css";

void JsonString(std::string& out, std::string_view utf8) {
  out += '"';
  for (const char c : utf8) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test for control
    // characters; the unsigned copy prevents that.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      // The escape takes six characters and the closing zero, so 8 bytes are enough.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace

// Returns the whole site, with the menu page first and paths relative to the output folder.
// Nothing is written here, so a caller can look at the pages or add to them before WritePages.
std::vector<PageFile> MakePages(const DiscView& disc) {
  const std::string f = std::string(kFolder) + "/";
  std::vector<PageFile> pages;
  pages.push_back({std::string(kIndexPage), MenuPage(disc)});
  pages.push_back({f + "report.html", ReportPage(disc)});
  pages.push_back({f + "viewer.html", ViewerPage(disc)});
  pages.push_back({f + "photos.html", PhotosPage(disc)});
  pages.push_back({f + "database.html", DatabasePage(disc)});
  pages.push_back({f + "readme.html", ReadmePage(disc)});
  pages.push_back({f + "about.html", AboutPage(disc)});
  pages.push_back({f + "style.css", std::string(kStyle) + std::string(LayersStyle()) +
                                        std::string(TablesStyle())});
  // The length is passed explicitly because a bitmap can contain zero bytes, at which a plain C
  // string would end.
  pages.push_back({f + "logo.bmp", std::string(reinterpret_cast<const char*>(kStartPageLogo),
                                               kStartPageLogoSize)});
  // The returned list lives until the loop ends and is used nowhere else, so its pages can be
  // moved rather than copied.
  for (PageFile& page : LayerPages(disc)) pages.push_back(std::move(page));
  for (PageFile& page : TablePages(disc)) pages.push_back(std::move(page));
  return pages;
}

// Returns false with the reason in error at the first folder or file that fails; on success error
// is left as it was. Files written before a failure stay in place, and existing files of the same
// name are replaced.
bool WritePages(const std::vector<PageFile>& pages, const std::string& outputFolder,
                std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path out(outputFolder);
  // A folder that already exists is no error here, so the site can be written over an earlier one.
  fs::create_directories(out / std::string(kFolder), ec);
  if (ec) {
    error = "cannot make " + (out / std::string(kFolder)).string() + ": " + ec.message();
    return false;
  }
  for (const PageFile& page : pages) {
    // page.path has to be relative: joining an absolute path would discard the output folder.
    const fs::path path = out / page.path;
    fs::create_directories(path.parent_path(), ec);  // start/pictures
    if (ec) {
      error = "cannot make " + path.parent_path().string() + ": " + ec.message();
      return false;
    }
    // Binary mode keeps the bytes as they are. In text mode Windows would put a carriage return
    // before each line feed, which would damage the logo.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(page.bytes.data(), static_cast<std::streamsize>(page.bytes.size()));
    file.close();
    // Checked after close, because buffered bytes may reach the disk only then. A file that could
    // not be opened is caught here too, since writing to it sets the stream's error state.
    if (!file) {
      error = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}

// Writes the JSON by hand, in the order of the DiscView, with strings going through JsonString.
// The text is not escaped for HTML, so a reader gets titles and captions as they are.
std::string ListsJson(const DiscView& disc) {
  std::string j = "{\"title\":";
  JsonString(j, disc.title);
  j += ",\"publications\":[";
  // Puts a comma before each element but the first, as JSON allows none after the last. It is set
  // again before the categories, which start a new array.
  bool first = true;
  for (const PublicationList& list : disc.publications) {
    if (!first) j += ',';
    first = false;
    j += "{\"author\":";
    JsonString(j, list.author);
    j += ",\"type\":";
    JsonString(j, list.type);
    j += ",\"failure\":";
    JsonString(j, list.failure);
    j += ",\"files\":[";
    for (std::size_t i = 0; i < list.files.size(); ++i) {
      if (i) j += ',';
      // The URL counts from the disc's top, without the "../" that ReportPage adds for its place
      // in the folder.
      JsonString(j, RelativeUrl(list.folder + "/" + list.files[i]));
    }
    j += "]}";
  }
  j += "],\"gallery\":{\"failure\":";
  JsonString(j, disc.gallery.failure);
  j += ",\"categories\":[";
  first = true;
  for (const GalleryCategory& category : disc.gallery.categories) {
    if (!first) j += ',';
    first = false;
    j += "{\"label\":";
    JsonString(j, category.label);
    j += ",\"entries\":[";
    for (std::size_t i = 0; i < category.entries.size(); ++i) {
      const GalleryEntry& e = category.entries[i];
      if (i) j += ',';
      j += "{\"name\":";
      JsonString(j, e.name);
      j += ",\"picture\":";
      // An entry without a picture keeps the key with an empty string, so each entry has the same
      // four keys.
      JsonString(j, e.picture.empty() ? std::string() : RelativeUrl(e.picture));
      j += ",\"caption\":";
      JsonString(j, e.caption);
      j += ",\"failure\":";
      JsonString(j, e.failure);
      j += '}';
    }
    j += "]}";
  }
  // Closes the categories array, the gallery object and the outer object, in that order.
  return j + "]}}\n";
}

}  // namespace startpage
