#pragma once
// The start page's one HTML helper: text escaped for a page, disc paths as
// relative links, the frame every page of start/ shares (head, the menu's
// entries, footer) and the links a page carries. No script, nothing from a
// network, every link relative.

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "start_page/disc_view.h"

namespace startpage {

// One file of the start page, to be written under the output folder.
struct PageFile {
  std::string path;  // relative to the output root, "/"-separated
  std::string bytes;
};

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

// A link to `url` (already a URL) with `utf8Text` as its text.
std::string Link(std::string_view url, std::string_view utf8Text);

// --- the page frame -----------------------------------------------------------------

// What every page carries: no script runs, and only the disc's own files
// load (pictures, the style sheet), so a name or caption that slips through
// as markup can never become a program.
inline constexpr std::string_view kContentPolicy =
    "default-src 'none'; img-src 'self'; style-src 'self'; base-uri 'none'; form-action 'none'";

// The menu's entries as pages of start/ (Explore CD, the disc's folder, aside).
struct NavItem {
  std::string_view label, page, description;
};
inline constexpr std::array<NavItem, 6> kMenuPages = {{
    {"Report", "report.html", "Publications by author and type (PDF)"},
    {"Viewer", "viewer.html", "The map viewer and its setup program"},
    {"Photos", "photos.html", "Photographs by category, with captions"},
    {"Database", "database.html", "The geochemistry tables and till sample forms"},
    {"Readme", "readme.html", "About this disc and how to use it"},
    {"About", "about.html", "Who made the disc and how to reach them"},
}};

// A page's start up to its body: the policy, the title, the style sheet.
// `up` leads from the page to the disc root ("" or "../").
std::string PageHead(std::string_view title, std::string_view up);
// A page's end: the footer.
std::string PageFoot();

// A page of start/ with the site's head, header and footer around `body`;
// `current` is the menu entry it belongs to ("viewer.html" ...).
std::string SitePage(const DiscView& disc, std::string_view current, std::string_view heading,
                     const std::string& body);

// Every href and src of the HTML pages among `pages`, relative to the root
// (addresses off the disc as they are).
std::set<std::string> LinksOf(const std::vector<PageFile>& pages);

}  // namespace startpage
