/*
 * Turns the disc's shapefile layers into HTML pages with inline SVG drawings. LayerPages builds
 * the list page with IndexPage and then a page per layer with LayerPage, and returns them as paths
 * with their bytes. Both reach Drawing, which joins the extents of the layers it gets, fits one
 * Canvas to the result and has DrawLayer turn map coordinates into pixel paths on it. Links and
 * file names agree because both come from LayerPageName with the layer's position in disc.layers.
 * Helpers such as Description return plain text, which is escaped where it enters the markup.
 */
#include "start_page/layers_page.h"

#include <algorithm>
#include <charconv>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_set>

#include "host/host.h"
#include "start_page/html.h"

namespace startpage {
namespace {

using layers::Geometry;
using layers::Layer;

constexpr std::string_view kNoProjection = "no projection file";

// Tells three cases apart: no projection file, a file without a projection name, and a named
// projection. The result is plain text, so callers escape it.
std::string ProjectionText(const Layer& layer) {
  if (!layer.hasPrj) return std::string(kNoProjection);
  return layer.projection.empty() ? "a projection file that names no projection" : layer.projection;
}

std::string_view GeometryWord(Geometry geometry) {
  switch (geometry) {
    case Geometry::kPoint: return "point";
    case Geometry::kLine: return "line";
    case Geometry::kPolygon: return "polygon";
    case Geometry::kNone: break;
  }
  return "empty";
}

// Puts the count before the word and takes the singular for exactly 1, so 0 gives "0 features".
std::string Plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string ExtentText(const layers::Extent& e) {
  if (e.empty) return "none (no shapes)";
  return "x from " + Number(e.xmin) + " to " + Number(e.xmax) + ", y from " + Number(e.ymin) +
         " to " + Number(e.ymax);
}

std::string FieldTypeName(char type) {
  switch (type) {
    case 'C': return "text";
    case 'N': return "number";
    case 'F': return "number";
    case 'D': return "date";
    case 'L': return "yes/no";
    // An unlisted code is shown as it stands, so 'M' becomes "type M".
    default: return std::string("type ") + type;
  }
}

// --- the drawing ---------------------------------------------------------------------

constexpr int kMargin = 6;

// Maps layer coordinates to whole pixels for one extent: the constructor fixes the scale, the left
// and top edges and the size, and At applies them. One scale serves both axes, so shapes keep
// their proportions. With a span of 708 by 264 and a limit of 720 by 540, the scale is the smaller
// of 708/708 and 528/264, so 1, and the picture is 720 by 276.
class Canvas {
 public:
  Canvas(const layers::Extent& e, int maxWidth, int maxHeight) {
    // Coordinates near the largest doubles: their spans are taken halved.
    if (!std::isfinite(e.xmax - e.xmin) || !std::isfinite(e.ymax - e.ymin)) k_ = 0.5;
    // Each edge is multiplied before the subtraction; halving a difference that has already
    // overflowed would still leave infinity.
    double dx = e.xmax * k_ - e.xmin * k_, dy = e.ymax * k_ - e.ymin * k_;
    // The padding is 2% of the longer span. The floor of 1e-9 keeps it above zero, so the widened
    // spans below can be divided by.
    const double pad = std::max({dx, dy, 1e-9}) * 0.02;
    if (dx <= 0 && dy <= 0) dx = dy = 1;  // one point
    x0_ = e.xmin * k_ - (dx > 0 ? 0 : pad);
    y1_ = e.ymax * k_ + (dy > 0 ? 0 : pad);
    dx = std::max(dx, 2 * pad);
    dy = std::max(dy, 2 * pad);
    // The margin comes off both sides before scaling and is added back to the size. It gives
    // strokes on the extent's edge room: a point's dot is 7 wide and reaches 3.5 past its centre.
    const double inner = std::min((maxWidth - 2.0 * kMargin) / dx, (maxHeight - 2.0 * kMargin) / dy);
    scale_ = inner;
    width_ = static_cast<int>(std::ceil(dx * scale_)) + 2 * kMargin;
    height_ = static_cast<int>(std::ceil(dy * scale_)) + 2 * kMargin;
  }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Snapped to the pixel grid.
  std::array<long, 2> At(double x, double y) const {
    // Both are at least 0 inside the extent: rounding is adding a half.
    return {static_cast<long>((x * k_ - x0_) * scale_ + 0.5) + kMargin,
            static_cast<long>((y1_ - y * k_) * scale_ + 0.5) + kMargin};
  }

 private:
  // x0_ and y1_ are the left and top edges already multiplied by k_, so At has to multiply x and y
  // by it before subtracting.
  double k_ = 1, x0_ = 0, y1_ = 0, scale_ = 1;
  int width_ = 0, height_ = 0;
};

// Writes path numbers with few separators: a minus sign already parts a number from the one before
// it, so only a later number that is not negative gets a space. 5, -3, 2 comes out as "5-3 2". The
// buffer holds the space and the 20 characters of the longest 64-bit value.
void AppendNumber(std::string& d, long v, bool first) {
  char buf[24];
  char* p = buf;
  if (!first && v >= 0) *p++ = ' ';
  p = std::to_chars(p, buf + sizeof buf, v).ptr;
  d.append(buf, p);
}

// One part as path data, snapped and with repeated and in-line points dropped;
// "" when it shrinks below `minPoints` distinct points.
std::string PartPath(const Layer& layer, const Canvas& canvas, std::uint32_t from, std::uint32_t to,
                     std::size_t minPoints, bool close) {
  // Kept between calls so that its memory is reused; without the clear, points of the previous
  // part would join this one.
  thread_local std::vector<std::array<long, 2>> pts;
  pts.clear();
  for (std::uint32_t v = from; v < to; ++v) {
    const auto p = canvas.At(layer.xy[2 * v], layer.xy[2 * v + 1]);
    // Neighbouring vertices that land on one pixel are kept once. The cross test below relies on
    // this, since a step of zero length would make cross 0 for any next point.
    if (!pts.empty() && pts.back()[0] == p[0] && pts.back()[1] == p[1]) continue;
    if (pts.size() >= 2) {
      const auto& a = pts[pts.size() - 2];
      const auto& b = pts.back();
      // cross is 0 when the last step and the new one lie on one line, and dot is positive when
      // they run the same way. (0,0), (5,0), (9,0) gives 0 and 20, so the middle point is
      // replaced. Turning back to (2,0) instead gives 0 and -15, so (5,0) stays as the tip.
      const long cross = (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
      const long dot = (b[0] - a[0]) * (p[0] - b[0]) + (b[1] - a[1]) * (p[1] - b[1]);
      if (cross == 0 && dot > 0) pts.back() = p;  // straight on
      else pts.push_back(p);
    } else {
      pts.push_back(p);
    }
  }
  // The z command draws the closing edge, so a last point equal to the first is dropped. This has
  // to come before the count: a ring flattened to A, B, A has two distinct points and must fall
  // under the polygon minimum of 3.
  if (close && pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
  if (pts.size() < minPoints) return {};
  std::string d = "M";
  d.reserve(pts.size() * 6 + 16);
  AppendNumber(d, pts[0][0], true);
  AppendNumber(d, pts[0][1], false);
  d += 'l';
  for (std::size_t i = 1; i < pts.size(); ++i) {
    // Steps are relative to the previous point, which keeps the numbers short. (10,20), (15,17),
    // (17,17) gives "M10 20l5-3 2 0".
    AppendNumber(d, pts[i][0] - pts[i - 1][0], i == 1);
    AppendNumber(d, pts[i][1] - pts[i - 1][1], false);
  }
  if (close) d += "z";
  return d;
}

// Points, and shapes too small to show, as dots: one per few pixels.
class Dots {
 public:
  void Add(std::array<long, 2> p) {
    // Thins the dots to one per cell of 3 by 3 pixels. (10,7) and (11,8) both give 3 * 100000 + 2,
    // so the second adds nothing. Cells keep separate keys while y / 3 stays under 100000, far
    // above the heights drawn here.
    const long key = (p[0] / 3) * 100000 + p[1] / 3;
    if (seen_.insert(key).second) {
      // A line of zero length shows as a dot because DrawLayer sets a round line cap; the stroke
      // width is its diameter.
      d_ += "M" + std::to_string(p[0]) + " " + std::to_string(p[1]) + "h0";
    }
  }
  const std::string& Data() const { return d_; }

 private:
  std::unordered_set<long> seen_;
  std::string d_;
};

// Walks a nested index: featureStart gives a feature's parts, partStart a part's vertices, and xy
// holds x and y in turn. Entry i + 1 of a start list ends item i, so with featureStart 0, 2, 3 the
// first feature owns parts 0 and 1 and the second owns part 2.
std::string DrawLayer(const DrawnLayer& drawn, const Canvas& canvas) {
  const Layer& layer = *drawn.layer;
  std::string out;
  Dots dots;
  std::string lines;
  const bool polygon = layer.geometry == Geometry::kPolygon;
  for (std::size_t f = 0; f + 1 < layer.featureStart.size(); ++f) {
    const std::uint32_t p0 = layer.featureStart[f], p1 = layer.featureStart[f + 1];
    // A feature without parts has nothing to draw, and the fallback below would look up a vertex
    // that is not its own.
    if (p0 == p1) continue;
    if (layer.geometry == Geometry::kPoint) {
      for (std::uint32_t v = layer.partStart[p0]; v < layer.partStart[p1]; ++v)
        dots.Add(canvas.At(layer.xy[2 * v], layer.xy[2 * v + 1]));
      continue;
    }
    std::string d;
    // All parts of a feature go into one path, so that the group's even-odd fill turns inner rings
    // into holes. A part too small to show adds an empty string and the others still appear.
    for (std::uint32_t p = p0; p < p1; ++p)
      d += PartPath(layer, canvas, layer.partStart[p], layer.partStart[p + 1], polygon ? 3 : 2, polygon);
    // When no part is large enough to show, the feature leaves a dot at its first vertex instead
    // of vanishing.
    if (d.empty()) {
      const std::uint32_t v = layer.partStart[p0];
      dots.Add(canvas.At(layer.xy[2 * v], layer.xy[2 * v + 1]));
    } else if (polygon) {
      out += "<path d=\"" + d + "\"/>";
    } else {
      lines += d;
    }
  }
  const std::string fill(drawn.fill), stroke(drawn.stroke);
  std::string g;
  if (polygon && !out.empty()) {
    g += "<g fill=\"" + fill + "\" fill-rule=\"evenodd\" stroke=\"" + stroke +
         "\" stroke-width=\"1\" stroke-linejoin=\"round\">" + out + "</g>";
  }
  if (!lines.empty()) {
    g += "<path d=\"" + lines + "\" fill=\"none\" stroke=\"" + stroke +
         "\" stroke-width=\"1.5\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>";
  }
  if (!dots.Data().empty()) {
    const bool isPoint = layer.geometry == Geometry::kPoint;
    g += "<path d=\"" + dots.Data() + "\" fill=\"none\" stroke=\"" + stroke + "\" stroke-width=\"" +
         (isPoint ? "7" : "2") + "\" stroke-linecap=\"round\"/>";
  }
  return g;
}

// The overviews' colours, by drawing order within one group.
struct Colours {
  std::string_view fill, stroke;
};
constexpr std::array<Colours, 3> kPolygonColours = {{
    {"#cfe0c3", "#3d6b2a"}, {"#f3d9b1", "#8a5a00"}, {"#d6d3ee", "#4b3f9e"}}};
constexpr std::array<Colours, 3> kLineColours = {{
    {"none", "#0b5fa5"}, {"none", "#6a1b9a"}, {"none", "#00695c"}}};
constexpr std::array<Colours, 3> kPointColours = {{
    {"none", "#b3261e"}, {"none", "#a3216e"}, {"none", "#8a4b00"}}};
// nth counts the layers of the same geometry within one drawing. The modulo starts the three pairs
// over, so a fourth polygon layer looks like the first.
Colours LayerColours(const Layer& layer, std::size_t nth) {
  if (layer.geometry == Geometry::kPolygon) return kPolygonColours[nth % 3];
  if (layer.geometry == Geometry::kLine) return kLineColours[nth % 3];
  return kPointColours[nth % 3];
}

std::string Description(const Layer& layer) {
  return "A " + std::string(GeometryWord(layer.geometry)) + " layer of " +
         Plural(layer.featureCount, "feature", "features") + "; " + ExtentText(layer.extent) +
         " in " + ProjectionText(layer) + "; drawn north up, at the same scale on both axes.";
}

// --- the pages -----------------------------------------------------------------------

std::string ProblemsList(const Layer& layer) {
  std::string h = "<ul class=\"problems\">\n";
  for (const layers::Problem& problem : layer.problems) {
    h += "<li><span class=\"failure\">" + Escape(problem.message) + "</span> (" +
         Escape(host::ToDisplayUtf8(problem.file)) + ")</li>\n";
  }
  return h + "</ul>\n";
}

std::string LayerTitle(const Layer& layer) { return host::ToDisplayUtf8(layer.name); }

std::string FolderText(const Layer& layer) {
  return layer.folder.empty() ? std::string("the disc's top folder")
                              : host::ToDisplayUtf8(layer.folder);
}

// Builds the page in the order damage, drawing, facts, files, table. Damage, drawing and table are
// left out when the layer has no problems, no shapes or no table.
std::string LayerPage(const DiscView& disc, const Layer& layer, std::size_t index) {
  const std::string title = LayerTitle(layer);
  std::string body = "<p><a href=\"" + std::string(kLayersPage) + "\">All layers</a></p>\n";
  if (!layer.problems.empty()) {
    body += "<section aria-labelledby=\"damage\">\n<h2 id=\"damage\">Damage</h2>\n"
            "<p>This layer is damaged; a GIS program may refuse it or show less of it.</p>\n" +
            ProblemsList(layer) + "</section>\n";
  }
  if (!layer.extent.empty) {
    const auto [fill, stroke] = LayerColours(layer, 0);
    body += "<figure class=\"drawing\">\n" +
            Drawing({{&layer, fill, stroke}}, "layer", "Drawing of the layer " + title,
                    Description(layer), 720, 540) +
            "\n<figcaption>" + Escape(title) + ", north up.</figcaption>\n</figure>\n";
  }
  body += "<h2>About this layer</h2>\n<dl class=\"facts\">\n";
  // The value is escaped here, so facts are passed as plain text. The term goes in as it is and
  // must already be fit for HTML.
  const auto fact = [&](std::string_view term, const std::string& value) {
    body += "<dt>" + std::string(term) + "</dt><dd>" + Escape(value) + "</dd>\n";
  };
  fact("Folder", FolderText(layer));
  fact("Geometry type", layer.shapeType.empty() ? std::string("unknown (not read)") : layer.shapeType);
  fact("Features", std::to_string(layer.featureCount));
  fact("Extent", ExtentText(layer.extent));
  fact("Projection", ProjectionText(layer));
  if (layer.hasTable) {
    fact("Text encoding", std::string(layers::EncodingName(layer.encoding)) + " (" +
                              layer.encodingSource + ")");
  }
  // Written out rather than passed to fact, which would escape the list's tags.
  body += "<dt>Attribute fields</dt><dd>";
  if (layer.fields.empty()) {
    body += "none";
  } else {
    body += "<ul class=\"fields\">";
    for (const layers::Field& field : layer.fields) {
      body += "<li><code>" + Escape(field.name) + "</code> (" + FieldTypeName(field.type) + ")</li>";
    }
    body += "</ul>";
  }
  body += "</dd>\n</dl>\n";

  body += "<h2>Files</h2>\n<p>Copy these files together into your GIS program's folder, or open "
          "the .shp from there.</p>\n<ul class=\"files\">\n";
  for (const std::string& file : layer.files) {
    // The page lies one folder below the disc's top, from which the file paths count, hence the
    // step up.
    body += "<li>" + Link("../" + RelativeUrl(file), host::ToDisplayUtf8(file)) + "</li>\n";
  }
  body += "</ul>\n";

  if (layer.hasTable) {
    body += "<h2 id=\"table\">Attribute table</h2>\n";
    if (layer.rows.empty() || layer.fields.empty()) {
      body += "<p class=\"empty\">The table has no records.</p>\n";
    } else {
      body += "<div class=\"table-wrap\" role=\"region\" aria-labelledby=\"table\" tabindex=\"0\">\n"
              "<table>\n<caption>" + Escape(title) + ": " +
              Plural(layer.recordCount, "record", "records") + "</caption>\n<thead><tr>"
              "<th scope=\"col\">#</th>";
      for (const layers::Field& field : layer.fields) body += "<th scope=\"col\">" + Escape(field.name) + "</th>";
      body += "</tr></thead>\n<tbody>\n";
      for (std::size_t r = 0; r < layer.rows.size(); ++r) {
        body += "<tr><th scope=\"row\">" + std::to_string(r + 1) + "</th>";
        for (const std::string& value : layer.rows[r]) body += "<td>" + Escape(value) + "</td>";
        body += "</tr>\n";
      }
      body += "</tbody>\n</table>\n</div>\n";
      // The layer may hold fewer rows than its table has records. With 500 records and 200 rows
      // held, the page says "and 300 more records"; the test also keeps the subtraction from going
      // below zero.
      if (layer.recordCount > layer.rows.size()) {
        body += "<p class=\"more\">and " + Plural(layer.recordCount - layer.rows.size(), "more record", "more records") +
                ", in the layer's .dbf file.</p>\n";
      }
    }
  }
  (void)index;
  return SitePage(disc, "viewer.html", "Layer " + title, body);
}

// Lists the damaged layers first, then every layer, then an overview for each projection that at
// least two layers share. A damaged layer stands in the full list too, with a mark.
std::string IndexPage(const DiscView& disc) {
  std::string body;
  if (disc.layers.empty()) {
    body += "<p class=\"empty\">There are no GIS layers (shapefiles) on this disc.</p>\n";
    return SitePage(disc, "viewer.html", "GIS layers", body);
  }
  body += "<p>The disc's GIS layers (shapefiles): what each one shows and records, and its files "
          "to take into a GIS program.</p>\n";
  std::vector<std::size_t> damaged;
  for (std::size_t i = 0; i < disc.layers.size(); ++i)
    if (!disc.layers[i].problems.empty()) damaged.push_back(i);
  if (!damaged.empty()) {
    body += "<section aria-labelledby=\"damaged\">\n<h2 id=\"damaged\">Damaged layers</h2>\n<ul>\n";
    for (const std::size_t i : damaged) {
      const Layer& layer = disc.layers[i];
      body += "<li>" + Link(LayerPageName(i), LayerTitle(layer) + " (" + host::ToDisplayUtf8(layer.shp) + ")") +
              "\n" + ProblemsList(layer) + "</li>\n";
    }
    body += "</ul>\n</section>\n";
  }
  body += "<h2>Layers</h2>\n<ul class=\"layers\">\n";
  for (std::size_t i = 0; i < disc.layers.size(); ++i) {
    const Layer& layer = disc.layers[i];
    body += "<li>" + Link(LayerPageName(i), LayerTitle(layer)) + " <span class=\"meta\">" +
            Escape(std::string(GeometryWord(layer.geometry)) + " layer, " +
                   Plural(layer.featureCount, "feature", "features") + ", in " + FolderText(layer) +
                   "; " + ProjectionText(layer)) +
            (layer.problems.empty() ? "" : " <span class=\"failure\">(damaged)</span>") +
            "</span></li>\n";
  }
  body += "</ul>\n";

  // Overviews: the layers of one projection together, polygons under lines
  // under points.
  std::map<std::string, std::vector<std::size_t>> groups;
  // Only layers with shapes and a named projection can be laid over one another, and names are
  // compared as text. The map sorts by name, so the overviews come in a fixed order.
  for (std::size_t i = 0; i < disc.layers.size(); ++i) {
    const Layer& layer = disc.layers[i];
    if (layer.hasPrj && !layer.projection.empty() && !layer.extent.empty)
      groups[layer.projection].push_back(i);
  }
  std::size_t n = 0;
  for (auto& [projection, members] : groups) {
    // A projection with one layer gets no overview, as that layer's own page shows it. Counting
    // after this test numbers the ids without gaps.
    if (members.size() < 2) continue;
    ++n;
    // Drawing paints in list order, so this sort decides what covers what. Being stable, it leaves
    // layers of one geometry in disc order, which also settles their colours.
    std::stable_sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
      const auto rank = [](Geometry g) { return g == Geometry::kPolygon ? 0 : g == Geometry::kLine ? 1 : 2; };
      return rank(disc.layers[a].geometry) < rank(disc.layers[b].geometry);
    });
    std::vector<DrawnLayer> drawn;
    // One counter per geometry: two polygon layers and a line layer take polygon pairs 0 and 1 and
    // line pair 0.
    std::array<std::size_t, 3> nth{};
    std::string legend = "<ul class=\"legend\">\n";
    std::string names;
    for (const std::size_t i : members) {
      const Layer& layer = disc.layers[i];
      const std::size_t slot = layer.geometry == Geometry::kPolygon ? 0 : layer.geometry == Geometry::kLine ? 1 : 2;
      const Colours c = LayerColours(layer, nth[slot]++);
      drawn.push_back({&layer, c.fill, c.stroke});
      std::string swatch = "<svg class=\"swatch\" width=\"18\" height=\"14\" aria-hidden=\"true\">";
      if (layer.geometry == Geometry::kPolygon) {
        swatch += "<rect x=\"1\" y=\"1\" width=\"16\" height=\"12\" fill=\"" + std::string(c.fill) +
                  "\" stroke=\"" + std::string(c.stroke) + "\"/>";
      } else if (layer.geometry == Geometry::kLine) {
        swatch += "<path d=\"M1 11 7 4 12 9 17 2\" fill=\"none\" stroke=\"" + std::string(c.stroke) + "\" stroke-width=\"2\"/>";
      } else {
        // Point colours have no fill, so the swatch is filled with the stroke colour, the one the
        // dots are drawn in.
        swatch += "<circle cx=\"9\" cy=\"7\" r=\"4\" fill=\"" + std::string(c.stroke) + "\"/>";
      }
      legend += "<li>" + swatch + "</svg> " + Link(LayerPageName(i), LayerTitle(layer)) + " (" +
                std::string(GeometryWord(layer.geometry)) + "s)</li>\n";
      names += (names.empty() ? "" : ", ") + LayerTitle(layer);
    }
    legend += "</ul>\n";
    // Joined here for the description alone; Drawing works out the same union again for its
    // canvas. Two opposite corners are enough to take in a rectangle.
    layers::Extent all;
    for (const std::size_t i : members) {
      all.Add(disc.layers[i].extent.xmin, disc.layers[i].extent.ymin);
      all.Add(disc.layers[i].extent.xmax, disc.layers[i].extent.ymax);
    }
    const std::string id = "overview-" + std::to_string(n);
    body += "<section aria-labelledby=\"" + id + "-h\">\n<h2 id=\"" + id + "-h\">Overview: " +
            Escape(projection) + "</h2>\n<figure class=\"drawing\">\n" +
            Drawing(drawn, id, "The layers in " + projection + " together",
                    "The layers " + names + " drawn together, polygons under lines under points; " +
                        ExtentText(all) + "; north up, at the same scale on both axes.",
                    960, 720) +
            "\n<figcaption>" + legend + "</figcaption>\n</figure>\n</section>\n";
  }
  return SitePage(disc, "viewer.html", "GIS layers", body);
}

}  // namespace

std::string Number(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", value);
  return buf;
}

// These rules use --focus, --band and --muted, which kStyle in pages.cpp defines, so both must end
// up in one style sheet. non-scaling-stroke keeps lines at their width when a narrow window
// shrinks the drawing.
std::string_view LayersStyle() {
  return R"css(figure.drawing { margin: 1rem 0; }
svg.map { display: block; max-width: 100%; height: auto; border: 1px solid #c8d2dc; }
svg.map path { vector-effect: non-scaling-stroke; }
dl.facts { display: grid; grid-template-columns: max-content 1fr; gap: .25rem 1rem; }
dl.facts dt { font-weight: 600; }
dl.facts dd { margin: 0; overflow-wrap: anywhere; }
@media (max-width: 40rem) { dl.facts { grid-template-columns: 1fr; } dl.facts dd { margin-bottom: .4rem; } }
ul.fields { margin: 0; padding-left: 1.1rem; }
.table-wrap { overflow-x: auto; max-width: 100%; }
.table-wrap:focus-visible { outline: 3px solid var(--focus); outline-offset: 2px; }
.table-wrap table { border-collapse: collapse; font-size: .95rem; }
.table-wrap caption { text-align: left; font-weight: 600; padding: .25rem 0; }
.table-wrap th, .table-wrap td { border: 1px solid #c8d2dc; padding: .25rem .5rem; text-align: left; vertical-align: top; }
.table-wrap thead th { background: var(--band); }
ul.legend { display: flex; flex-wrap: wrap; gap: .25rem 1.25rem; margin: .5rem 0 0; padding: 0; list-style: none; }
svg.swatch { vertical-align: middle; }
ul.layers li { margin: .35rem 0; }
ul.layers .meta { color: var(--muted); }
ul.problems { margin: .25rem 0; }
)css";
}

// Counts from 1, so index 0 is layer-1.html.
std::string LayerPageName(std::size_t index) { return "layer-" + std::to_string(index + 1) + ".html"; }

std::string Drawing(const std::vector<DrawnLayer>& drawn, std::string_view id,
                    std::string_view title, std::string_view description, int width, int height) {
  layers::Extent all;
  for (const DrawnLayer& d : drawn) {
    if (d.layer->extent.empty) continue;
    all.Add(d.layer->extent.xmin, d.layer->extent.ymin);
    all.Add(d.layer->extent.xmax, d.layer->extent.ymax);
  }
  // With no shapes at all the canvas still needs an extent; a single point gives it a square one.
  if (all.empty) all.Add(0, 0);
  const Canvas canvas(all, width, height);
  const std::string w = std::to_string(canvas.Width()), h = std::to_string(canvas.Height());
  // The title's and description's ids are built from id, so two drawings on one page need
  // different ones for their labels to be found.
  std::string svg = "<svg class=\"map\" viewBox=\"0 0 " + w + " " + h + "\" width=\"" + w +
                    "\" height=\"" + h + "\" role=\"img\" aria-labelledby=\"" + std::string(id) +
                    "-title " + std::string(id) + "-desc\" xmlns=\"http://www.w3.org/2000/svg\">"
                    "<title id=\"" + std::string(id) + "-title\">" + Escape(title) + "</title><desc id=\"" +
                    std::string(id) + "-desc\">" + Escape(description) + "</desc>";
  // The background goes first, since SVG paints later elements over earlier ones. The same holds
  // for the layers after it.
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#fbfbf8\"/>";
  for (const DrawnLayer& d : drawn) svg += DrawLayer(d, canvas);
  return svg + "</svg>";
}

// The link names no folder, because the text goes into the Viewer page, which lies beside the
// layers page.
std::string LayersLink(const DiscView& disc) {
  std::string h = "<h2>GIS layers</h2>\n<p>";
  if (disc.layers.empty()) return h + "There are no GIS layers (shapefiles) on this disc.</p>\n";
  return h + "<a href=\"" + std::string(kLayersPage) + "\">The disc's GIS layers</a>: " +
         Plural(disc.layers.size(), "shapefile", "shapefiles") +
         ", each drawn and described here, with its attribute table and its files, in any "
         "browser.</p>\n";
}

std::vector<PageFile> LayerPages(const DiscView& disc) {
  const std::string f = std::string(kFolder) + "/";
  std::vector<PageFile> pages;
  pages.push_back({f + std::string(kLayersPage), IndexPage(disc)});
  for (std::size_t i = 0; i < disc.layers.size(); ++i)
    pages.push_back({f + LayerPageName(i), LayerPage(disc, disc.layers[i], i)});
  return pages;
}

}  // namespace startpage
