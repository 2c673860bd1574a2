/*
 * Finds which links a start page on disc has too many or too few, by making the pages afresh in
 * memory and comparing the two sets of links. The links of all pages are pooled, so one that
 * merely moved to another page is no difference.
 */
#include "start_page/staleness.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

#include "host/host.h"
#include "start_page/disc_view.h"
#include "start_page/html.h"
#include "start_page/pages.h"
#include "tools_shared/disc_files.h"

namespace startpage {

Staleness CompareWithDisc(const std::string& root, const KnownTableReads* known) {
  Staleness result;
  // Content before mastering has none.
  if (!host::FileExists(root + std::string(kIndexPage))) return result;
  result.present = true;
  const std::vector<PageFile> fresh = MakePages(ReadDisc(root, TableDetail::kLinks, known));
  std::vector<PageFile> found;
  for (const PageFile& page : fresh) {
    if (!page.path.ends_with(".html")) continue;
    std::string bytes;
    const std::string path = root + page.path;
    // A page missing on disc stays in `found` with no bytes, so links that only it should carry
    // come out as added.
    if (host::FileExists(path)) tools::ReadFile(host::MapPath(path), bytes, 64u * 1024 * 1024);
    found.push_back({page.path, std::move(bytes)});
  }
  const auto withoutSmall = [](std::set<std::string> links) {
    const std::string small = std::string(kPicturesFolder) + "/";
    std::erase_if(links, [&](const std::string& link) { return link.starts_with(small); });
    return links;
  };
  const std::set<std::string> want = withoutSmall(LinksOf(fresh));
  const std::set<std::string> have = withoutSmall(LinksOf(found));
  // std::set_difference needs sorted ranges, which the sets give, and so its results are sorted
  // too.
  std::set_difference(have.begin(), have.end(), want.begin(), want.end(),
                      std::back_inserter(result.gone));
  std::set_difference(want.begin(), want.end(), have.begin(), have.end(),
                      std::back_inserter(result.added));
  return result;
}

}  // namespace startpage
