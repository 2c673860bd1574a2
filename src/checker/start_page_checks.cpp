// The start page at the disc root: whether its links still match the content.

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "checker/check_support.h"
#include "checker/start_page.h"

namespace checker {

void CheckStartPageTo(const std::string& root, FindingSink& out) {
  const std::string index(startpage::kIndexPage);
  // Content before mastering has none: that is no finding.
  if (!host::FileExists(root + index)) return;
  std::vector<startpage::PageFile> fresh = startpage::MakePages(startpage::ReadDisc(root));
  std::vector<startpage::PageFile> found;
  for (const startpage::PageFile& page : fresh) {
    if (!page.path.ends_with(".html")) continue;
    std::string bytes;
    const std::string path = root + page.path;
    if (host::FileExists(path)) ReadFile(host::MapPath(path), bytes, 64u * 1024 * 1024);
    found.push_back({page.path, std::move(bytes)});
  }
  // The small pictures are left out: their names follow from the lists, and
  // one whose photo decodes only as far as its header is the photo itself.
  const auto withoutSmall = [](std::set<std::string> links) {
    const std::string small = std::string(startpage::kPicturesFolder) + "/";
    std::erase_if(links, [&](const std::string& link) { return link.starts_with(small); });
    return links;
  };
  const std::set<std::string> want = withoutSmall(startpage::LinksOf(fresh));
  const std::set<std::string> have = withoutSmall(startpage::LinksOf(found));
  std::vector<std::string> gone, added;
  std::set_difference(have.begin(), have.end(), want.begin(), want.end(), std::back_inserter(gone));
  std::set_difference(want.begin(), want.end(), have.begin(), have.end(), std::back_inserter(added));
  if (gone.empty() && added.empty()) return;
  std::string message = "the start page's links no longer match the content (" +
                        std::to_string(gone.size()) + " no longer right, " +
                        std::to_string(added.size()) + " missing";
  if (!gone.empty()) message += ", e.g. " + Quoted(gone.front());
  else message += ", e.g. " + Quoted(added.front());
  message += "): make it again with tesselcd-startpage, or master the image with tesselcd-master";
  Add(out, Severity::kWarning, index, 0, "start-page-stale", message);
}

}  // namespace checker
