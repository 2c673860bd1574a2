/*
 * Builds the HTML text of the pages as plain strings. Disc paths pass through RelativeUrl and then
 * Link, which escapes them for the attribute; SitePage puts head, menu, body and footer together.
 * LinksOf goes the other way and collects the links from finished pages, relying on the attribute
 * form and escaping used here.
 */
#include "start_page/html.h"

#include "host/host.h"

namespace startpage {

// Works in one pass over the input, so the ampersands it inserts are not escaped again. Text must
// come here once only: a second call would turn &lt; into &amp;lt;.
std::string Escape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (const char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Separators are encoded too ("/" becomes %2F), so a whole path has to be split first, as
// RelativeUrl does.
std::string PercentEncode(std::string_view component) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : component) {
    // Where char is signed, a byte from 0x80 up would be negative and index outside kHex. As
    // unsigned, 0xC3 gives 12 and 3, so "%C3".
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

std::string RelativeUrl(std::string_view relativePath) {
  std::string out;
  std::size_t start = 0;
  while (start <= relativePath.size()) {
    std::size_t end = relativePath.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = relativePath.size();
    // Empty components are dropped, so leading, doubled and trailing separators vanish: "\DATA//a
    // b.pdf" becomes "DATA/a%20b.pdf".
    if (end > start) {
      if (!out.empty()) out += '/';
      out += PercentEncode(host::ToDisplayUtf8(relativePath.substr(start, end - start)));
    }
    start = end + 1;
  }
  return out;
}

// `up` leads from the page to the disc root ("" or "../").
std::string PageHead(std::string_view title, std::string_view up) {
  std::string h =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
      std::string(kContentPolicy) +
      "\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  h += Escape(title);
  h += "</title>\n<link rel=\"stylesheet\" href=\"";
  // An empty `up` means a page at the output root, which reaches the style sheet through start/;
  // otherwise the page lies beside it.
  h += up.empty() ? std::string(kFolder) + "/" : std::string();
  h += "style.css\">\n</head>\n<body>\n<a class=\"skip\" href=\"#main\">Skip to content</a>\n";
  return h;
}

namespace {

// The site header: the disc's title and the menu's entries. `current` is the
// page shown ("" for the menu page).
std::string Header(const DiscView& disc, std::string_view current, std::string_view up) {
  const std::string pages = up.empty() ? std::string(kFolder) + "/" : std::string();
  std::string h = "<header class=\"site\">\n<p class=\"disc-title\"><a href=\"";
  h += std::string(up) + "index.html\">" + Escape(disc.title) + "</a></p>\n";
  h += "<nav aria-label=\"Menu\">\n<ul class=\"menu\">\n";
  for (const NavItem& item : kMenuPages) {
    h += "<li><a href=\"" + pages + std::string(item.page) + "\"";
    if (item.page == current) h += " aria-current=\"page\"";
    h += ">" + std::string(item.label) + "</a></li>\n";
  }
  // At the root the link has to be "./", since an empty href would lead back to the page itself.
  h += "<li><a href=\"" + (up.empty() ? std::string("./") : std::string(up)) +
       "\">Explore CD</a></li>\n</ul>\n</nav>\n</header>\n";
  return h;
}

}  // namespace

std::string PageFoot() {
  return "<footer class=\"site\"><p>This page was made from the disc's content by " +
         std::string(kProgramName) +
         ". The menu program itself starts on Windows and Linux.</p></footer>\n</body>\n</html>\n";
}

// The heading is plain text and is escaped here; `body` goes in unchanged, so the caller must have
// escaped any text in it.
std::string SitePage(const DiscView& disc, std::string_view page, std::string_view heading,
                     const std::string& body) {
  std::string h = PageHead(std::string(heading) + " - " + disc.title, "../");
  h += Header(disc, page, "../");
  h += "<main id=\"main\">\n<h1>" + Escape(heading) + "</h1>\n" + body + "</main>\n";
  return h + PageFoot();
}

std::string Link(std::string_view url, std::string_view utf8Text) {
  return "<a href=\"" + Escape(url) + "\">" + Escape(utf8Text) + "</a>";
}

std::set<std::string> LinksOf(const std::vector<PageFile>& pages) {
  std::set<std::string> links;
  for (const PageFile& page : pages) {
    if (!page.path.ends_with(".html")) continue;
    // "start/photos.html" gives the prefix "start/", "index.html" an empty one.
    const std::string prefix = page.path.find('/') == std::string::npos ? "" : page.path.substr(0, page.path.rfind('/') + 1);
    for (const std::string_view attr : {" href=\"", " src=\""}) {
      // Finds only attributes written with a leading space and double quotes. Escape turns quotes
      // in text into &quot;, so escaped text neither matches nor ends a link early.
      for (std::size_t at = page.bytes.find(attr); at != std::string::npos;
           at = page.bytes.find(attr, at + 1)) {
        const std::size_t start = at + attr.size();
        const std::size_t end = page.bytes.find('"', start);
        if (end == std::string::npos) break;
        std::string link = page.bytes.substr(start, end - start);
        // PercentEncode writes a colon as %3A, so links from RelativeUrl never take this branch.
        if (link.find(':') != std::string::npos) {
          links.insert(std::move(link));  // an address off the disc
        } else if (link.starts_with("#")) {
          links.insert(page.path + link);
        } else if (!prefix.empty() && link.starts_with("../")) {
          // Removes one "../", which leads from start/ to the root: "../DATA/a.pdf" becomes
          // "DATA/a.pdf".
          links.insert(link.substr(3));
        } else {
          links.insert(prefix + link);
        }
      }
    }
  }
  return links;
}

}  // namespace startpage
