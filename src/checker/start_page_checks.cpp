// The start page at the disc root: whether its links still match the content.

#include <string>

#include "checker/check_support.h"
#include "checker/disc_checks.h"

namespace checker {

void CheckStartPageTo(const std::string& root, const CheckOptions& options, FindingSink& out,
                      const TableReads* tables) {
  if (!options.startPageDrift) return;
  const StartPageDrift found = options.startPageDrift(root, tables);
  // Content before mastering has none: that is no finding.
  if (!found.present || (found.gone.empty() && found.added.empty())) return;
  std::string message = "the start page's links no longer match the content (" +
                        std::to_string(found.gone.size()) + " no longer right, " +
                        std::to_string(found.added.size()) + " missing";
  if (!found.gone.empty()) message += ", e.g. " + Quoted(found.gone.front());
  else message += ", e.g. " + Quoted(found.added.front());
  message += "): make it again with tesselcd-startpage, or master the image with tesselcd-master";
  Add(out, Severity::kWarning, found.page, 0, "start-page-stale", message);
}

}  // namespace checker
