// The disc's GIS layers: each damaged one with the file and record, and each
// without a projection file.

#include <string>

#include "checker/check_support.h"
#include "readers/layers.h"

namespace checker {

void CheckLayersTo(const std::string& root, FindingSink& out) {
  for (const std::string& shp : layers::FindLayers(root)) {
    const layers::Layer layer = layers::ReadLayer(root, shp);
    for (const layers::Problem& problem : layer.problems) {
      Add(out, Severity::kError, problem.file, 0, problem.code,
          "layer " + Quoted(host::ToDisplayUtf8(layer.name)) + ": " + problem.message);
    }
    if (!layer.hasPrj) {
      Add(out, Severity::kWarning, shp, 0, "layer-no-projection",
          "layer " + Quoted(host::ToDisplayUtf8(layer.name)) +
              " has no projection file (.prj): a GIS program cannot place it");
    }
  }
}

}  // namespace checker
