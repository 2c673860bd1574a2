#pragma once
// The start page's layers: start/layers.html (every layer, the overviews of
// the layers that share a projection, the damaged ones) and one page per
// layer (start/layer-N.html: its drawing, description, files and table).
// The drawings are inline SVG, simplified to the pixels they are drawn at,
// so a page's size follows the drawing's size, not the layer's vertex count.
// MakePages (pages.h) adds them to the site through LayerPages, LayersLink
// and LayersStyle.

#include <string>
#include <string_view>
#include <vector>

#include "readers/layers.h"
#include "start_page/disc_view.h"
#include "start_page/html.h"

namespace startpage {

inline constexpr std::string_view kLayersPage = "layers.html";

// start/layers.html and a page per layer.
std::vector<PageFile> LayerPages(const DiscView& disc);
// The Viewer page's paragraph that leads to the layers.
std::string LayersLink(const DiscView& disc);
// The layers' part of the style sheet.
std::string_view LayersStyle();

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
