// The menu background: an evening sky over the Tarsk plain, with a road cut
// in the foreground showing till over folded, faulted bedrock.

#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "noise.h"
#include "pictures.h"

namespace demo {

namespace {

constexpr int kWidth = 596;
constexpr int kHeight = 460;
constexpr double kHorizon = 262;  // where the plain meets the near hills
constexpr double kVanishX = 298;
// Lies above kHorizon so that the perspective division in Plain never meets zero: the plain starts
// 12 pixels below it.
constexpr double kVanishY = 250;

// Channels run on the 0 to 255 scale but may leave it while shades are multiplied; ToPixel clamps
// at the end.
struct Rgb {
  double r = 0, g = 0, b = 0;
};

Rgb Lerp(const Rgb& a, const Rgb& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Times(const Rgb& a, double f) { return {a.r * f, a.g * f, a.b * f}; }
// The edges may be given in falling order, which reverses the ramp, but they must not be equal.
double SmoothStep(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}
QRgb ToPixel(const Rgb& c) {
  const auto channel = [](double v) {
    return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
  };
  return qRgb(channel(c.r), channel(c.g), channel(c.b));
}

// --- landscape outlines -----------------------------------------------------

double FarRidge(double x) {
  // The ridge functions return the y of an outline, and smaller y is higher. This one stays
  // between 158 and 250, above the plain.
  const double n = Fbm(x / 90.0, 0.37, 6, 11);
  // Ridged noise gives sharp summits rather than rounded hills.
  const double peaks = std::pow(1 - std::abs(2 * Fbm(x / 150.0, 3.1, 4, 12) - 1), 2.2);
  // Full peak height near x = 330, falling towards half at a distance.
  const double range = std::exp(-std::pow((x - 330) / 260.0, 2));
  return 250 - 34 * n - 58 * peaks * (0.5 + 0.5 * range);
}

double NearRidge(double x) {
  // Can reach almost 264, just below the horizon line; Sample tests the plain first, so no gap
  // shows there.
  return kHorizon + 2 - 26 * Fbm(x / 75.0, 5.3, 5, 23) -
         14 * std::pow(Fbm(x / 190.0, 1.7, 2, 24), 2);
}

// Top of the road cut.
double CutTop(double x) {
  // Stays between about 294 and 318, which leaves a strip of plain visible above the cut.
  return 306 + 7 * std::sin(x / 83.0) + 9 * (Fbm(x / 48.0, 9.1, 4, 31) - 0.5);
}

// Base of the till, i.e. the eroded top of the bedrock.
double TillBase(double x) { return CutTop(x) + 8 + 12 + 18 * Fbm(x / 55.0, 2.2, 4, 32); }

// The fault dips right; the right-hand block has dropped.
double FaultX(double y) { return 436 + (y - 300) * 0.42; }
constexpr double kFaultThrow = 24;

// --- bedrock ----------------------------------------------------------------

enum class Pattern { kBrick, kDashes, kDots, kPlain, kPebbles, kSpeckles };

struct Stratum {
  double bottom;  // in unfolded depth
  Rgb colour;
  Pattern pattern;
};

// The bottoms must increase from entry to entry, and the last must exceed any depth in the
// picture, because StratumAt searches without a bounds check.
const std::array<Stratum, 8> kStrata = {{
    {322, {206, 200, 176}, Pattern::kBrick},     // limestone
    {337, {100, 102, 112}, Pattern::kDashes},    // shale
    {363, {216, 182, 122}, Pattern::kDots},      // sandstone
    {367, {44, 40, 42}, Pattern::kPlain},        // coal
    {384, {118, 130, 112}, Pattern::kDashes},    // green shale
    {416, {178, 94, 70}, Pattern::kDots},        // red sandstone
    {434, {152, 124, 98}, Pattern::kPebbles},    // conglomerate
    {1e9, {192, 146, 136}, Pattern::kSpeckles},  // granite
}};

// Depth of (x, y) measured along the strata before they were folded.
double UnfoldedDepth(double x, double y) {
  // Right of the fault a point looks up the layer 24 pixels higher, so the same layer appears 24
  // pixels lower there.
  if (x > FaultX(y)) y -= kFaultThrow;
  // Added depth brings deeper layers up, by as much as 44 pixels around x = 215; the negative term
  // lets them sag around x = 520. The last term tilts everything down by about 30 pixels across
  // the width.
  const double anticline = 44 * std::exp(-std::pow((x - 215) / 150.0, 2));
  const double syncline = -16 * std::exp(-std::pow((x - 520) / 90.0, 2));
  return y + anticline + syncline - 0.05 * x;
}

// A depth equal to a bottom belongs to the next layer: 322 gives index 1, and 365 gives index 3.
std::size_t StratumAt(double v) {
  std::size_t i = 0;
  while (kStrata[i].bottom <= v) ++i;
  return i;
}

// Round pebbles on a jittered grid; returns a shade factor, 1 outside.
double Pebble(double x, double y, double cell, std::uint32_t seed) {
  const int cx = static_cast<int>(std::floor(x / cell));
  const int cy = static_cast<int>(std::floor(y / cell));
  // A pebble can reach past its own cell, by at most 0.45 of a cell sideways, so the direct
  // neighbours are enough. Where pebbles overlap, the first in scan order wins.
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int gx = cx + dx;
      const int gy = cy + dy;
      // Leaves about a third of the cells empty. Each further property uses its own seed offset,
      // so size, place and shade vary independently.
      if (Hash01(gx, gy, seed) < 0.35) continue;
      const double px = (gx + 0.2 + 0.6 * Hash01(gx, gy, seed + 1)) * cell;
      const double py = (gy + 0.2 + 0.6 * Hash01(gx, gy, seed + 2)) * cell;
      const double r = cell * (0.22 + 0.28 * Hash01(gx, gy, seed + 3));
      // Dividing by 1.3 makes pebbles wider than they are tall.
      const double d = std::hypot((x - px) / 1.3, y - py);
      if (d < r) {
        const double lit = (px - x + py - y) / (2 * r);  // lit from the upper left
        return 0.85 + 0.35 * Hash01(gx, gy, seed + 4) + 0.18 * lit;
      }
    }
  }
  return 1;
}

// Takes the unfolded depth v instead of y, so the patterns bend and break with the layers.
double PatternShade(Pattern pattern, double x, double v) {
  switch (pattern) {
    case Pattern::kBrick: {
      // Rows are 7 deep and bricks 16 long, with odd rows shifted by 8. At x = 8.5 an odd row
      // gives 16.5 mod 16 = 0.5, a joint; an even row gives 8.5, none.
      const double row = std::floor(v / 7);
      const bool joint =
          std::fmod(std::fmod(x + (static_cast<int>(row) % 2 ? 8 : 0), 16) + 16, 16) < 1.1;
      return (std::fmod(v, 7) < 1.0 || joint) ? 0.8 : 1;
    }
    case Pattern::kDashes: {
      const int row = static_cast<int>(std::floor(v / 4));
      // Each 7-pixel stretch of a row is either dashed or blank as a whole, and about 60 percent
      // are dashed.
      const bool dash = std::fmod(v, 4) < 1 && Hash01(static_cast<int>(x / 7), row, 5) > 0.4;
      return dash ? 0.78 : 1;
    }
    case Pattern::kDots: {
      const int cx = static_cast<int>(std::floor(x / 4));
      const int cy = static_cast<int>(std::floor(v / 4));
      // One possible dot in the corner of each 4-pixel cell, drawn in about 22 percent of them.
      const bool dot = Hash01(cx, cy, 6) > 0.78 && std::fmod(x, 4) < 1.4 && std::fmod(v, 4) < 1.4;
      return dot ? 0.72 : 1;
    }
    case Pattern::kPebbles:
      return Pebble(x, v, 7, 41);
    case Pattern::kSpeckles: {
      const double h = Hash01(static_cast<int>(x / 2), static_cast<int>(v / 2), 8);
      return h > 0.9 ? 0.6 : (h < 0.12 ? 1.18 : 1);
    }
    case Pattern::kPlain:
      break;
  }
  return 1;
}

Rgb Bedrock(double x, double y, double top) {
  const double v = UnfoldedDepth(x, y);
  const std::size_t index = StratumAt(v);
  const Stratum& s = kStrata[index];
  double shade = PatternShade(s.pattern, x, v);
  // If the point one pixel higher lies in another layer, this one is on a boundary and is
  // darkened.
  if (StratumAt(UnfoldedDepth(x, y - 1)) != index) shade *= 0.72;  // bedding plane
  const double toFault = std::abs(x - FaultX(y));
  // A dark core within 1 pixel of the fault, measured horizontally, and a lighter margin up to
  // 2.5.
  if (toFault < 2.5) shade *= toFault < 1 ? 0.45 : 0.8;
  shade *= 0.86 + 0.24 * Fbm(x / 9, y / 5, 3, 51);
  shade *= 0.9 + 0.14 * ValueNoise(x / 5, y / 70, 52);  // rain streaks
  const double depth = (y - top) / (kHeight - top);
  // Falls from 1.04 at the top of the cut to 0.74 at the bottom of the image.
  shade *= 1.04 - 0.3 * depth;
  return Times(s.colour, shade);
}

// Works down from the top of the cut: grass to 3 pixels, soil to 8, then till as far as TillBase,
// and rock below it.
Rgb CutFace(double x, double y) {
  const double top = CutTop(x);
  const double d = y - top;
  if (d < 3)
    return Times({82, 124, 48}, 0.85 + 0.3 * Hash01(static_cast<int>(x), static_cast<int>(y), 61));
  if (d < 8) return Times({88, 62, 42}, 0.85 + 0.25 * Fbm(x / 3, y / 2, 2, 62));
  const double tillBase = TillBase(x);
  // Shade below the soil that fades out over 6 pixels: 0.8 at d = 8, 0.9 at 11, 1 at 14.
  double overhang = d < 14 ? 0.8 + 0.2 * (d - 8) / 6 : 1;
  if (y < tillBase) {
    const double shade = Pebble(x, y, 6, 63) * (0.88 + 0.22 * Fbm(x / 4, y / 4, 3, 64));
    const double base = y > tillBase - 1.5 ? 0.75 : 1;  // the unconformity
    return Times({160, 142, 114}, shade * overhang * base);
  }
  return Times(Bedrock(x, y, top), overhang);
}

// --- sky and distance -------------------------------------------------------

const Rgb kSkyTop{20, 52, 104};
const Rgb kSkyMid{72, 126, 186};
const Rgb kSkyLow{238, 206, 168};
const QPointF kSun(452, 226);

Rgb Sky(double x, double y) {
  // Both halves equal kSkyMid at y = 130, and SmoothStep is flat at its ends, so the join does not
  // show.
  Rgb c = y < 130 ? Lerp(kSkyTop, kSkyMid, SmoothStep(0, 130, y))
                  : Lerp(kSkyMid, kSkyLow, SmoothStep(130, 262, y));
  // The factor 1.6 makes the glow and the sun wider than tall.
  const double d2 = std::pow(x - kSun.x(), 2) + std::pow((y - kSun.y()) * 1.6, 2);
  const double glow = std::exp(-d2 / (2 * 95.0 * 95.0));
  c = Lerp(c, {255, 222, 170}, 0.7 * glow);
  // d2 is a squared distance, so the edges are squares too; in falling order they soften the rim
  // between 13 and 11.
  if (d2 < 13.0 * 13.0) c = Lerp(c, {255, 246, 226}, SmoothStep(13 * 13, 11 * 11, d2));
  // Wisps of cloud, thinning out over the title.
  const double cloud = Fbm(x / 150.0, y / 22.0, 5, 71);
  const double band = SmoothStep(70, 130, y) * (1 - SmoothStep(205, 240, y));
  const double density = SmoothStep(0.55, 0.78, cloud) * band;
  // The factor can exceed 1 near the sun; Lerp then extrapolates and ToPixel clamps the result.
  const Rgb lit = Lerp({236, 226, 232}, {255, 214, 170}, glow + SmoothStep(150, 230, y) * 0.5);
  return Lerp(c, lit, 0.75 * density);
}

// The same gradient as the lower sky, so distant land fades into the colour of the sky at its own
// height.
Rgb Haze(double y) { return Lerp(kSkyMid, kSkyLow, SmoothStep(130, 262, y)); }

Rgb FarMountain(double x, double y, double ridge) {
  Rgb c{118, 132, 168};
  // The noise moves the snow line between 204 and 210, so it is not a straight edge.
  if (y < 204 + 6 * Fbm(x / 9, 0.5, 2, 81)) c = {214, 222, 238};  // snow
  c = Times(c, 0.9 + 0.14 * Fbm(x / 14 + y / 30, y / 10, 3, 82));
  // Haze grows from 0.35 at the summit to 0.8 at the horizon, so the mountains' feet look paler.
  return Lerp(c, Haze(y), 0.35 + 0.45 * SmoothStep(ridge, kHorizon, y));
}

Rgb NearHill(double x, double y, double ridge) {
  Rgb c = Times({62, 84, 86}, 0.85 + 0.3 * Fbm(x / 4, y / 3, 3, 91));  // forest
  // The extra 4 keeps the ramp's end below the ridge, which can drop to almost 264, so the two
  // edges never meet.
  return Lerp(c, Haze(y), 0.25 * SmoothStep(ridge, kHorizon + 4, y));
}

bool InLake(double x, double y) {
  return std::pow((x - 132) / 104.0, 2) + std::pow((y - 280) / 8.5, 2) < 1;
}

Rgb Plain(double x, double y) {
  const double dz = y - kVanishY;
  if (InLake(x, y)) {
    Rgb water = Lerp({168, 190, 214}, {98, 140, 182}, SmoothStep(272, 289, y));
    // The noise is stretched along x, which turns it into level ripples.
    const double ripple = ValueNoise(x / 18, y * 1.4, 95);
    return Times(water, 0.93 + 0.12 * ripple);
  }
  // Ground coordinates: fields recede towards the vanishing point.
  const double gx = (x - kVanishX) / dz;
  // Distance falls with height on screen: 5 at the horizon and 1 at y = 310. Equal steps therefore
  // take fewer rows further away, and the fields look flatter there.
  const double gz = 60.0 / dz;
  const int fx = static_cast<int>(std::floor(gx / 2.2 + 0.6 * ValueNoise(gz * 0.8, 0.3, 96)));
  const int fz = static_cast<int>(std::floor(gz * 1.6));
  static const std::array<Rgb, 5> kFields = {
      {{104, 138, 66}, {142, 150, 78}, {176, 160, 92}, {88, 122, 62}, {122, 134, 58}}};
  // Hash01 stays below 1, so the index is at most 4.
  const std::size_t pick = static_cast<std::size_t>(Hash01(fx, fz, 97) * kFields.size());
  Rgb c = Times(kFields[pick], 0.92 + 0.12 * Fbm(x / 6, y / 2, 2, 98));
  return Lerp(c, Haze(kHorizon), 0.55 * (1 - SmoothStep(kHorizon, 300, y)));
}

// --- painted details --------------------------------------------------------

void DrawConifer(QPainter& p, double x, double base, double height, double shade) {
  const double w = height * 0.42;
  const QColor dark =
      QColor::fromRgbF(0.10f * static_cast<float>(shade), 0.24f * static_cast<float>(shade),
                       0.16f * static_cast<float>(shade));
  const QColor lit =
      QColor::fromRgbF(0.20f * static_cast<float>(shade), 0.38f * static_cast<float>(shade),
                       0.22f * static_cast<float>(shade));
  p.fillRect(QRectF(x - height * 0.03, base - height * 0.15, height * 0.06, height * 0.15),
             QColor(70, 50, 36));
  // Drawn from the bottom up, so each tier overlaps the one below. The third tip would reach 1.08
  // of the height and is held at the full height.
  for (int tier = 0; tier < 3; ++tier) {
    const double tierBase = base - height * (0.1 + 0.24 * tier);
    const double tierWidth = w * (1 - 0.26 * tier);
    const double tip = tierBase - height * 0.5;
    QPolygonF left;
    left << QPointF(x, std::max(tip, base - height)) << QPointF(x - tierWidth / 2, tierBase)
         << QPointF(x, tierBase);
    QPolygonF right;
    right << QPointF(x, std::max(tip, base - height)) << QPointF(x + tierWidth / 2, tierBase)
          << QPointF(x, tierBase);
    p.setPen(Qt::NoPen);
    p.setBrush(lit);
    p.drawPolygon(left);
    p.setBrush(dark);
    p.drawPolygon(right);
  }
}

void DrawTrees(QPainter& p) {
  struct Tree {
    double x, base, height, shade;
  };
  std::vector<Tree> trees;
  Rng rng(2002);
  // Scattered woods on the plain, denser towards the hills.
  for (int i = 0; i < 140; ++i) {
    // The power crowds trees towards the horizon: 0.5 becomes about 0.33, giving y near 275. Both
    // draws happen before the tests below, so a rejected tree still uses up two numbers; changing
    // the count or order of draws alters all the later trees.
    const double y = kHorizon + 1 + std::pow(rng.Uniform(), 1.6) * 36;
    const double x = rng.Range(0, kWidth);
    // The second lake test, 3 pixels lower, also clears the far shore.
    if (InLake(x, y) || InLake(x, y + 3) || y > CutTop(x) - 3) continue;
    // The hash depends only on the 40-pixel column, so a clearing removes every plain tree in it.
    if (Hash01(static_cast<int>(x / 40), 0, 99) < 0.35) continue;  // clearings
    // Height follows the distance below the vanishing point: about 7 pixels at y = 263 and 27 at
    // 299.
    trees.push_back({x, y, (y - kVanishY) * 0.55, 0.8 + 0.3 * rng.Uniform()});
  }
  // A few tall ones on the lip of the cut.
  for (const double x : {12.0, 30.0, 47.0, 528.0, 546.0, 569.0, 586.0}) {
    // Braces evaluate their items from left to right, which fixes the order of the two random
    // draws.
    trees.push_back({x, CutTop(x) + 1, rng.Range(34, 52), 0.8 + 0.25 * rng.Uniform()});
  }
  // A lower base is nearer to the viewer, so those trees are painted last, over the ones behind.
  std::sort(trees.begin(), trees.end(),
            [](const Tree& a, const Tree& b) { return a.base < b.base; });
  for (const Tree& t : trees) DrawConifer(p, t.x, t.base, t.height, t.shade);
}

void DrawTitle(QPainter& p) {
  const double cx = kWidth / 2.0;
  QFont kicker = MakeFont(QStringLiteral("DejaVu Sans"), 12, QFont::Bold);
  kicker.setLetterSpacing(QFont::AbsoluteSpacing, 3);
  DrawShadowedText(p, QStringLiteral("VELTRA GEOLOGICAL SURVEY"), kicker, cx, 34,
                   QColor(220, 248, 250), 2);
  p.fillRect(QRectF(cx - 34, 43, 68, 2), QColor(0, 173, 187));
  DrawShadowedText(p, QStringLiteral("Surficial & Bedrock Geology"),
                   MakeFont(QStringLiteral("DejaVu Serif"), 31, QFont::Bold), cx, 82, Qt::white, 3);
  DrawShadowedText(p, QStringLiteral("of the Tarsk Region"),
                   MakeFont(QStringLiteral("DejaVu Serif"), 21, QFont::Normal, true), cx, 111,
                   QColor(240, 246, 250), 3);
}

// Tests from the nearest layer to the farthest, so each one needs only its own upper outline. The
// ridge height is passed on because the haze starts from it.
Rgb Sample(double x, double y) {
  if (y >= CutTop(x)) return CutFace(x, y);
  if (y >= kHorizon) return Plain(x, y);
  if (const double near = NearRidge(x); y >= near) return NearHill(x, y, near);
  if (const double far = FarRidge(x); y >= far) return FarMountain(x, y, far);
  return Sky(x, y);
}

}  // namespace

QImage DrawHomeScene() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (int y = 0; y < kHeight; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < kWidth; ++x) {
      // Four samples a pixel smooth the outlines.
      Rgb sum;
      for (const double dy : {0.25, 0.75}) {
        for (const double dx : {0.25, 0.75}) {
          const Rgb c = Sample(x + dx, y + dy);
          sum = {sum.r + c.r / 4, sum.g + c.g / 4, sum.b + c.b / 4};
        }
      }
      // Clamping comes after averaging, so a sample brighter than 255 still counts in full.
      line[x] = ToPixel(sum);
    }
  }
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Trees and title go on after the pixel loop, which writes every pixel and would erase them.
  DrawTrees(p);
  DrawTitle(p);
  p.end();
  return image;
}

}  // namespace demo
