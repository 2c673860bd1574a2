#pragma once
// The start page's layers: start/layers.html (every layer, the overviews of
// the layers that share a projection, the damaged ones) and one page per
// layer (start/layer-N.html: its drawing, description, files and table).
// The drawings are inline SVG, simplified to the pixels they are drawn at,
// so a page's size follows the drawing's size, not the layer's vertex count.
// MakePages (start_page.h) adds them to the site through LayerPages,
// LayersLink and LayersStyle, which this file's .cpp defines.

#include <string>
#include <string_view>
#include <vector>

#include "checker/layers.h"
#include "checker/start_page.h"

namespace startpage {

inline constexpr std::string_view kLayersPage = "layers.html";

// The page of the i-th layer (0-based), in start/.
std::string LayerPageName(std::size_t index);

// One drawing of `layers`, north up with equal scale on both axes, at most
// `width` x `height` pixels; `id` makes its title's and description's ids.
struct DrawnLayer {
  const layers::Layer* layer;
  std::string_view fill, stroke;
};
std::string Drawing(const std::vector<DrawnLayer>& drawn, std::string_view id,
                    std::string_view title, std::string_view description, int width, int height);

// A coordinate as the pages show it.
std::string Number(double value);

}  // namespace startpage
