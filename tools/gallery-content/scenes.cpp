/*
 * Computes a set of geological pictures from noise formulas, with no image files read. A scene
 * typically runs a per-pixel colour function through Shade, then opens a painter on the result for
 * props, labels or scale marks, so drawn items lie on top of the texture. Hash feeds the value
 * noise and the cell pattern, and the scenes build rock, sky and cloth from those two. The only
 * random input is the seed, and each scene adds small offsets to it so that its layers don't
 * repeat one another. CameraFinish changes a finished picture in place and belongs after the
 * painting, so that labels get the same grain as the rock.
 */
#include "scenes.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

namespace gallery {
namespace {

constexpr double kPi = 3.14159265358979323846;

// --- repeatable noise -----------------------------------------------------------

std::uint32_t Hash(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  // The casts make negative lattice positions wrap modulo 2^32, and unsigned products wrap too, so
  // the result is the same on every platform. Changing a constant or a shift here changes every
  // picture.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8DA6B343u ^
                    static_cast<std::uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  // The shifts carry high bits down into the low ones, which matters because callers use the low
  // bits, through a mask or a remainder.
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return h;
}

double Hash01(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  // Keeps 24 bits and divides by 2^24, so the result runs from 0 to 16777215/16777216 and never
  // reaches 1.
  return static_cast<double>(Hash(x, y, seed) & 0xFFFFFF) / 16777216.0;
}

// Blends the hashed values at the four corners of the unit square around the point. Neighbouring
// squares share corners, so the noise has no jumps, and at whole coordinates it equals the corner
// value itself.
double ValueNoise(double x, double y, std::uint32_t seed) {
  // Floor, not truncation, so that squares left of or above zero keep their full width and the
  // fractions below stay in 0 to 1.
  const double fx = std::floor(x), fy = std::floor(y);
  const auto ix = static_cast<std::int32_t>(fx), iy = static_cast<std::int32_t>(fy);
  const double tx = x - fx, ty = y - fy;
  // Smoothstep weights have zero slope at both ends, which hides the creases that plain linear
  // blending would show along the lattice lines.
  const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const double a = Hash01(ix, iy, seed), b = Hash01(ix + 1, iy, seed);
  const double c = Hash01(ix, iy + 1, seed), d = Hash01(ix + 1, iy + 1, seed);
  const double top = a + (b - a) * sx, bottom = c + (d - c) * sx;
  return top + (bottom - top) * sy;
}

// Fractal noise in [0, 1).
double Fbm(double x, double y, int octaves, std::uint32_t seed) {
  // Each octave adds finer detail at half the strength of the one before. The sum is divided by
  // the total weight, 0.875 for three octaves, so the range doesn't depend on the octave count.
  // The count must be at least 1, or the division is 0 by 0.
  double sum = 0, amplitude = 0.5, total = 0;
  for (int i = 0; i < octaves; ++i) {
    // Octave seeds lie 101 apart, far more than the offsets the scenes add to their seed, so one
    // layer's octave doesn't reuse another layer's noise.
    sum += amplitude * ValueNoise(x, y, seed + static_cast<std::uint32_t>(i) * 101);
    total += amplitude;
    // A factor slightly off 2 keeps the lattice lines of successive octaves from falling on top of
    // each other, which would show as a grid.
    x *= 2.03;
    y *= 2.03;
    amplitude *= 0.5;
  }
  return sum / total;
}

// Distances to the nearest and second nearest of jittered grid points, and
// the nearest point's cell id.
struct Cell {
  // Start values larger than the distances found in the search, so the first two candidates always
  // replace them.
  double d1 = 1e9, d2 = 1e9;
  std::uint32_t id = 0;
};
// Checks the point of the query's own lattice square and those of its eight neighbours. The
// difference d2 - d1 is 0 on the border between two cells and grows inwards, which scenes use for
// rims and grain edges, while d1 alone gives round spots. The id depends only on the lattice
// square, so a whole cell can take one tone.
Cell Voronoi(double x, double y, std::uint32_t seed) {
  Cell c;
  const auto ix = static_cast<std::int32_t>(std::floor(x));
  const auto iy = static_cast<std::int32_t>(std::floor(y));
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const std::int32_t cx = ix + dx, cy = iy + dy;
      // The jitter stays within 0.15 to 0.85 of the square, so in square 4 the point lies between
      // 4.15 and 4.85. Points of different squares are therefore at least 0.3 apart, and cells
      // can't shrink to nothing.
      const double px = cx + 0.15 + 0.7 * Hash01(cx, cy, seed);
      const double py = cy + 0.15 + 0.7 * Hash01(cx, cy, seed + 7);
      const double d = std::hypot(x - px, y - py);
      if (d < c.d1) {
        // The old nearest becomes the second nearest before it is overwritten; the other order
        // would lose it.
        c.d2 = c.d1;
        c.d1 = d;
        c.id = Hash(cx, cy, seed + 13);
      } else if (d < c.d2) {
        c.d2 = d;
      }
    }
  }
  return c;
}

// --- colour ------------------------------------------------------------------------

struct Rgb {
  // Channels use the 0 to 255 scale but aren't limited to it. Highlights may go past 255 in the
  // middle of a calculation, and ToQRgb cuts them off at the end.
  double r, g, b;
};
Rgb operator*(Rgb c, double k) { return {c.r * k, c.g * k, c.b * k}; }
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb Mix(Rgb a, Rgb b, double t) {
  // Clamping lets callers pass a blend factor outside 0 to 1, which Sky and the nested blends in
  // ThinSection rely on.
  t = std::clamp(t, 0.0, 1.0);
  return a * (1 - t) + b * t;
}
QRgb ToQRgb(Rgb c) {
  auto ch = [](double v) { return static_cast<int>(std::clamp(v, 0.0, 255.0)); };
  return qRgb(ch(c.r), ch(c.g), ch(c.b));
}
// Eases from 0 at e0 to 1 at e1. The edges may be given in falling order to get a ramp down:
// Smooth(1.0, 0.94, 0.97) gives t = 0.5 and returns 0.5. Equal edges would divide by zero.
double Smooth(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Colours every pixel from its position in units of the picture's shorter
// side (u across, v down, both from 0), rows spread over the cores.
QImage Shade(QSize size, const std::function<Rgb(double u, double v)>& shader) {
  QImage image(size, QImage::Format_RGB32);
  // Dividing both axes by the shorter side keeps shapes undistorted and makes the scenes
  // independent of resolution. At 2048 x 1536, u runs to about 1.33 and v to just under 1.
  const double unit = std::min(size.width(), size.height());
  for (int y = 0; y < size.height(); ++y) {
    // The cast holds because Format_RGB32 stores each pixel as one 32-bit QRgb.
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) row[x] = ToQRgb(shader(x / unit, y / unit));
  }
  return image;
}

QFont LabelFont(double pixelSize, bool bold = false) {
  QFont f(QStringLiteral("DejaVu Sans"));
  // The fraction is dropped and the size held at 6 or more, since Qt needs a pixel size above zero
  // and tiny pictures would otherwise ask for less.
  f.setPixelSize(std::max(6, static_cast<int>(pixelSize)));
  f.setBold(bold);
  return f;
}

// A geologist's hammer lying at `at`, `length` long, at `angle` degrees.
void DrawHammer(QPainter& p, QPointF at, double length, double angle) {
  // The drawing uses its own frame, with the origin at the grip end and x running along the
  // handle. Save and restore keep the shift, rotation, pen and brush from leaking into what the
  // caller draws next.
  p.save();
  p.translate(at);
  p.rotate(angle);
  const double w = length * 0.07;
  // The gradient spans twice the handle's thickness, so only its middle half shows and the edges
  // don't reach the darkest tones.
  QLinearGradient handle(0, -w, 0, w);
  handle.setColorAt(0, QColor(60, 60, 70));
  handle.setColorAt(0.5, QColor(120, 120, 135));
  handle.setColorAt(1, QColor(40, 40, 48));
  p.setPen(Qt::NoPen);
  p.setBrush(handle);
  p.drawRoundedRect(QRectF(0, -w / 2, length, w), w / 3, w / 3);
  QLinearGradient grip(0, -w, 0, w);
  grip.setColorAt(0, QColor(20, 70, 150));
  grip.setColorAt(0.5, QColor(50, 110, 200));
  grip.setColorAt(1, QColor(15, 50, 110));
  p.setBrush(grip);
  p.drawRoundedRect(QRectF(0, -w * 0.65, length * 0.38, w * 1.3), w / 2, w / 2);
  QLinearGradient head(0, -length * 0.2, 0, length * 0.2);
  head.setColorAt(0, QColor(90, 90, 95));
  head.setColorAt(0.45, QColor(190, 190, 195));
  head.setColorAt(1, QColor(70, 70, 75));
  p.setBrush(head);
  QPainterPath h;
  h.moveTo(length * 0.93, -length * 0.19);
  h.lineTo(length * 1.03, -length * 0.17);
  h.lineTo(length * 1.04, length * 0.02);
  h.lineTo(length * 1.01, length * 0.22);
  h.lineTo(length * 0.96, length * 0.22);
  h.lineTo(length * 0.95, length * 0.02);
  h.closeSubpath();
  p.drawPath(h);
  p.restore();
}

// A black and white scale bar of `cm` centimetres, `cmLength` pixels each.
void DrawScaleBar(QPainter& p, QPointF at, double cmLength, int cm) {
  const double h = cmLength * 0.35;
  p.setPen(QPen(QColor(20, 20, 20), std::max(1.0, h * 0.06)));
  for (int i = 0; i < cm; ++i) {
    // Even squares are dark, so the bar starts with a dark one at 0.
    p.setBrush(i % 2 ? QColor(245, 245, 240) : QColor(25, 25, 25));
    p.drawRect(QRectF(at.x() + i * cmLength, at.y(), cmLength, h));
  }
  p.setFont(LabelFont(h * 1.1));
  p.setPen(QColor(25, 25, 25));
  p.drawText(QPointF(at.x(), at.y() + h * 2.3), QStringLiteral("0"));
  p.drawText(QPointF(at.x() + cm * cmLength - h * 1.5, at.y() + h * 2.3),
             QStringLiteral("%1 cm").arg(cm));
}

// A soft shadow under a shape.
void DrawShadow(QPainter& p, const QPainterPath& shape, QPointF offset, double blur) {
  // Six faint layers are stacked, the widest first. The stroke is centred on the outline, so the
  // layers reach from a full `blur` outside the shape at i = 6 down to a sixth of it at i = 1.
  // Where all six overlap the black adds up to about 29 percent, and it thins out in steps towards
  // the rim.
  for (int i = 6; i >= 1; --i) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 14));
    QPainterPath grown = shape.translated(offset);
    QPainterPathStroker stroker;
    stroker.setWidth(blur * i / 3);
    // The stroke alone is only a ring; uniting it with the shape fills the middle as well.
    p.drawPath(grown.united(stroker.createStroke(grown)));
  }
}

// A closed blob: an ellipse whose radius wobbles with noise.
QPainterPath Blob(QPointF centre, double rx, double ry, double wobble, std::uint32_t seed) {
  QPainterPath path;
  const int steps = 180;
  for (int i = 0; i <= steps; ++i) {
    const double t = 2 * kPi * i / steps;
    const double k =
        1 + wobble * (Fbm(std::cos(t) * 1.7 + 5, std::sin(t) * 1.7 + 5, 4, seed) - 0.5) * 2;
    const QPointF pt(centre.x() + rx * k * std::cos(t), centre.y() + ry * k * std::sin(t));
    if (i == 0)
      path.moveTo(pt);
    else
      path.lineTo(pt);
  }
  path.closeSubpath();
  return path;
}

// Blue at `top`, pale at `horizon`, and constant beyond either. The two heights must differ, as
// their difference is the divisor.
Rgb Sky(double v, double top, double horizon) {
  return Mix(Rgb{70, 120, 190}, Rgb{190, 210, 230}, (v - top) / (horizon - top));
}

// Clouds over a sky colour.
Rgb Clouds(Rgb sky, double u, double v, std::uint32_t seed) {
  // The higher frequency down the picture stretches the clouds sideways. Noise below 0.55 leaves
  // the sky clear.
  const double c = Smooth(0.55, 0.8, Fbm(u * 2.2, v * 5, 5, seed));
  return Mix(sky, Rgb{240, 242, 245}, c * 0.85);
}

}  // namespace

// --- drill core ------------------------------------------------------------------------

QImage DrillCoreBox(QSize size, unsigned seed, bool bandedIron) {
  // The picture's width in units of its shorter side, so that positions can be measured from the
  // right edge; 2048 x 1536 gives about 1.33.
  const double W = static_cast<double>(size.width()) / std::min(size.width(), size.height());
  const int rows = 5;
  const double top = 0.1, rowH = 0.16, margin = 0.06;
  QImage image = Shade(size, [&](double u, double v) {
    // Wooden tray with grain.
    const double grain = Fbm(u * 3, v * 60, 4, seed);
    Rgb wood = Mix(Rgb{118, 82, 48}, Rgb{160, 118, 72}, grain);
    wood = wood * (0.9 + 0.1 * std::sin(v * 240 + grain * 8));
    // Row number and position within the row come from one value: v = 0.5 gives r = 2.5, the
    // middle of row 2. Floor matters above the tray, where v = 0.05 gives -0.31 and row -1, which
    // is rejected; truncation would make it row 0.
    const double r = (v - top) / rowH;
    const int row = static_cast<int>(std::floor(r));
    if (row < 0 || row >= rows || u < margin || u > W - margin) return wood * 0.85;
    const double across = r - row;                           // 0 .. 1 across the row's channel
    if (across < 0.08 || across > 0.92) return wood * 0.55;  // divider shadow
    // Stretches the open part of the channel, 0.08 to 0.92, back to 0 to 1 across the core.
    const double t = (across - 0.08) / 0.84;
    // Core pieces along the row, with broken ends.
    const double along = u + row * 1.37;
    const double piece = Fbm(along * 1.2, row * 3.1, 2, seed + 5);
    // Breaks recur about every 0.38 units, shifted by slow noise so that pieces differ in length.
    // The gap width below also varies with t, which makes the broken ends ragged.
    const double gapAt = std::fmod(along * 2.6 + piece * 1.5, 1.0);
    const double gapWidth = 0.018 + 0.02 * Fbm(along * 9, t * 4, 3, seed + 9);
    if (gapAt < gapWidth) return wood * 0.35;  // a break, in the tray's shade
    // The height of a half circle over the core, 1 on the axis and 0 at the edges, used as a
    // shading term. The max keeps a rounding error from reaching the square root as a negative
    // number.
    const double round = std::sqrt(std::max(0.0, 1 - std::pow(2 * t - 1, 2)));
    Rgb rock;
    if (bandedIron) {
      // Jasper and magnetite bands across the core, slightly wavy.
      const double band = std::sin((along + 0.02 * Fbm(along * 8, t * 2, 3, seed)) * 95 +
                                   8 * Fbm(along * 3, row, 3, seed + 3));
      rock = band > 0.25 ? Rgb{150, 42, 36} : band > -0.3 ? Rgb{70, 62, 66} : Rgb{32, 32, 38};
      rock = Mix(rock, Rgb{190, 180, 170},
                 0.25 * Smooth(0.7, 0.9, Fbm(along * 40, t * 5, 3, seed + 4)));
    } else {
      // Green chlorite schist with white quartz-carbonate veins.
      rock = Mix(Rgb{70, 96, 74}, Rgb{112, 132, 100}, Fbm(along * 14, t * 3, 5, seed + 6));
      // Only the crests of the sine, above 0.985, turn white, so the veins are thin. The 0.4 * t
      // term makes them cross the core at a slant.
      const double vein =
          std::abs(std::sin((along * 1.3 + 0.4 * t) * 23 + 6 * Fbm(along * 2, t, 3, seed + 8)));
      rock = Mix(rock, Rgb{232, 230, 222}, Smooth(0.985, 0.997, vein));
    }
    const double speck = Fbm(along * 120, t * 30, 2, seed + 11);
    rock = rock * (0.92 + 0.16 * speck);
    // Base light, roundness and a narrow highlight at t = 0.35. There the sum is about 1.22, while
    // the core's edge gets 0.45, which is what makes a flat strip look like a cylinder.
    const double light =
        0.45 + 0.55 * round + 0.25 * std::pow(std::max(0.0, 1 - std::abs(t - 0.35) * 4), 2);
    return rock * light;
  });
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double unit = std::min(size.width(), size.height());
  // Depth blocks and the box label.
  const double depth0 = bandedIron ? 41.2 : 44.9;
  // Runs to `rows` inclusive, because five rows have six boundaries to label.
  for (int row = 0; row <= rows; ++row) {
    const double y = (top + row * rowH) * unit;
    const QRectF block(margin * unit * 0.15, y - 0.025 * unit, margin * unit * 0.75, 0.05 * unit);
    p.setPen(QPen(QColor(40, 40, 40), unit * 0.002));
    p.setBrush(QColor(236, 232, 220));
    p.drawRect(block);
    p.setFont(LabelFont(unit * 0.018, true));
    p.drawText(block, Qt::AlignCenter, QString::number(depth0 + row * 0.74, 'f', 1));
  }
  p.setFont(LabelFont(unit * 0.035, true));
  p.setPen(QColor(250, 250, 245));
  p.drawText(QPointF(margin * unit, 0.065 * unit),
             QStringLiteral("TK-97-03   BOX %1").arg(bandedIron ? 3 : 4));
  return image;
}

QImage SplitCore(QSize size, unsigned seed) {
  // Like DrillCoreBox turned upright: here H is the long side, the channels are columns, and the
  // core runs down the picture.
  const double H = static_cast<double>(size.height()) / std::min(size.width(), size.height());
  const int columns = 3;
  QImage image = Shade(size, [&](double u, double v) {
    const Rgb tray = Mix(Rgb{180, 182, 176}, Rgb{205, 206, 200}, Fbm(u * 8, v * 8, 3, seed));
    const double c = (u - 0.12) / 0.26;
    const int col = static_cast<int>(std::floor(c));
    if (col < 0 || col >= columns || v < 0.06 || v > H - 0.06) return tray;
    const double t = c - col;
    if (t < 0.1 || t > 0.9) return tray * 0.8;
    // The step of 2.1 per column exceeds the picture's height of about 1.33, so the columns show
    // different rock.
    const double along = v + col * 2.1;
    // The sawn face: flat, evenly lit, with sulphide blebs.
    Rgb rock = Mix(Rgb{86, 88, 92}, Rgb{128, 128, 124}, Fbm(along * 10, t * 2, 5, seed + 2));
    const double sulphide = Fbm(along * 36, t * 9, 3, seed + 4);
    // Cutting the noise between 0.62 and 0.7 leaves separate patches with soft borders instead of
    // an even tint.
    rock = Mix(rock, Rgb{214, 184, 92}, Smooth(0.62, 0.7, sulphide));
    const double vein = std::abs(std::sin(along * 19 + 5 * Fbm(along, t * 2, 3, seed + 6)));
    rock = Mix(rock, Rgb{238, 236, 228}, Smooth(0.97, 0.99, vein));
    // Distance from the nearer sawn edge, 0 at the edge and 0.5 in the middle. Only the outer 0.08
    // is darkened, so the face reads as flat and not round.
    const double edge = std::min(t - 0.1, 0.9 - t) / 0.8;
    return rock * (0.8 + 0.2 * Smooth(0, 0.08, edge));
  });
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double unit = std::min(size.width(), size.height());
  p.setFont(LabelFont(unit * 0.03, true));
  p.setPen(QColor(30, 30, 30));
  p.drawText(QPointF(0.12 * unit, 0.045 * unit), QStringLiteral("112.4 m"));
  DrawScaleBar(p, QPointF(0.12 * unit, (H - 0.045) * unit), unit * 0.06, 5);
  return image;
}

// --- outcrops ------------------------------------------------------------------------

QImage PillowBasalt(QSize size, unsigned seed) {
  const double W = static_cast<double>(size.width()) / std::min(size.width(), size.height());
  QImage image = Shade(size, [&](double u, double v) {
    // Holding the second noise coordinate fixed turns the noise into a height profile along u. The
    // ridge lies between 0.2 and 0.28 and the grass line between 0.86 and 0.91, so they can't
    // cross.
    const double ridge = 0.2 + 0.08 * Fbm(u * 1.5, 0.5, 5, seed);
    if (v < ridge) return Clouds(Sky(v, 0, ridge), u, v, seed + 1);
    const double grass = 0.86 + 0.05 * Fbm(u * 6, 1.5, 4, seed + 2);
    if (v > grass) {
      const double blade = Fbm(u * 90, v * 12, 3, seed + 3);
      return Mix(Rgb{58, 84, 34}, Rgb{128, 140, 62}, blade) *
             (0.8 + 0.3 * (v - grass) / (1 - grass));
    }
    // Pillows: rounded cells with dark chilled rims and lichen.
    const Cell cell = Voronoi(u * 6.5 + 0.3 * Fbm(u * 3, v * 3, 3, seed + 4),
                              v * 8.5 + 0.3 * Fbm(u * 3 + 9, v * 3, 3, seed + 5), seed + 6);
    const double rim = cell.d2 - cell.d1;
    const double tone = static_cast<double>(cell.id % 100) / 100;
    Rgb rock =
        Mix(Rgb{52, 62, 58}, Rgb{92, 100, 92}, tone * 0.6 + 0.4 * Fbm(u * 40, v * 40, 3, seed + 7));
    // Brightness rises from 0.55 at the contact between two pillows to 1.15 inside, which draws
    // the dark rims.
    rock = rock * (0.55 + 0.6 * Smooth(0.0, 0.35, rim));
    const double lichen = Fbm(u * 18, v * 18, 4, seed + 8);
    rock = Mix(rock, Rgb{196, 160, 70}, Smooth(0.68, 0.74, lichen) * 0.8);
    rock = Mix(rock, Rgb{150, 160, 140},
               Smooth(0.7, 0.76, Fbm(u * 22 + 3, v * 22, 4, seed + 9)) * 0.6);
    // Rock within 0.1 below the ridge fades in from a blue-grey, like haze at a distance.
    const double distance = Smooth(ridge, ridge + 0.1, v);
    return Mix(Rgb{120, 130, 140}, rock, distance);
  });
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double unit = std::min(size.width(), size.height());
  // A negative angle turns anticlockwise on screen, so the head end lies higher than the grip.
  DrawHammer(p, QPointF(W * unit * 0.62, unit * 0.74), unit * 0.22, -12);
  return image;
}

QImage TiltedBeds(QSize size, unsigned seed) {
  // The same angle as in this photograph's caption in the index.
  const double dip = 35 * kPi / 180;
  QImage image = Shade(size, [&](double u, double v) {
    const double skyline = 0.28 - 0.22 * u + 0.05 * Fbm(u * 4, 0, 4, seed);
    if (v < skyline) return Clouds(Sky(v, 0, 0.3), u, v, seed + 1);
    // Position across the beds, with a little waviness.
    const double across =
        v * std::cos(dip) + u * std::sin(dip) + 0.01 * Fbm(u * 8, v * 8, 3, seed + 2);
    const double bed = across * 9;
    const int index = static_cast<int>(std::floor(bed));
    const double within = bed - index;
    static const Rgb kTones[] = {{196, 160, 118}, {176, 132, 92},  {210, 184, 140},
                                 {160, 112, 80},  {190, 150, 104}, {140, 100, 76}};
    // Adding 1000 keeps the number from going negative before the unsigned cast, which would break
    // the cycle of six tones. It also sets the start of the cycle: bed 0 takes tone 1000 % 6 = 4.
    Rgb rock = kTones[static_cast<unsigned>(index + 1000) % 6];
    rock = rock * (0.85 + 0.2 * Fbm(u * 50, v * 50, 4, seed + 3));
    // Bedding planes weather back into dark grooves.
    rock = rock * (0.55 + 0.45 * Smooth(0.0, 0.06, within) * Smooth(1.0, 0.94, within));
    // Cross-beds inside some sets.
    if (index % 3 == 1) {
      const double cross = std::sin((u * 0.8 + within * 0.5) * 90);
      rock = rock * (0.94 + 0.06 * cross);
    }
    const double scree = Smooth(0.85, 0.95, v + 0.05 * Fbm(u * 10, 3, 3, seed + 4));
    return Mix(rock, Mix(Rgb{150, 130, 110}, Rgb{90, 80, 70}, Fbm(u * 80, v * 80, 2, seed + 5)),
               scree);
  });
  return image;
}

QImage ConglomerateCliff(QSize size, unsigned seed) {
  QImage image = Shade(size, [&](double u, double v) {
    const double top = 0.22 + 0.04 * Fbm(u * 5, 0, 4, seed);
    if (v < top - 0.06) return Clouds(Sky(v, 0, 0.2), u, v, seed + 1);
    if (v < top) {
      // Trees along the cliff top.
      const double crown = Fbm(u * 25, v * 25, 4, seed + 2);
      // The threshold rises with height above the cliff edge, from 0.45 at the edge to 0.81 at the
      // top of the band, so the crowns thin out upwards and sky shows between them.
      if (crown > 0.45 + (top - v) * 6) return Mix(Rgb{30, 56, 30}, Rgb{70, 100, 50}, crown);
      return Sky(v, 0, 0.2);
    }
    // Matrix with pebbles: cells whose centres are clasts.
    const Cell cell = Voronoi(u * 16, v * 16, seed + 3);
    // Solid pebble up to 0.18 from the cell's point and pure matrix beyond 0.32. The fine noise
    // roughens the outline so that the pebbles aren't perfect circles.
    const double clast = 1 - Smooth(0.18, 0.32, cell.d1 + 0.08 * Fbm(u * 60, v * 60, 2, seed + 4));
    const double tone = static_cast<double>(cell.id % 97) / 97;
    Rgb pebble = tone < 0.3   ? Rgb{196, 190, 180}
                 : tone < 0.6 ? Rgb{120, 110, 104}
                              : Rgb{160, 96, 74};
    pebble = pebble * (0.75 + 0.35 * (1 - cell.d1 * 3));
    const Rgb matrix = Mix(Rgb{150, 128, 100}, Rgb{120, 100, 80}, Fbm(u * 70, v * 70, 3, seed + 5));
    Rgb rock = Mix(matrix, pebble, clast);
    // Vertical joints and streaks of water stain.
    rock = rock * (0.8 + 0.2 * Fbm(u * 30, v * 2, 3, seed + 6));
    // The absolute sine touches 0 about every 0.29 units of u, and only the narrow zone around
    // those zeros is darkened.
    const double joint = std::abs(std::sin(u * 11 + 2 * Fbm(u, v * 3, 3, seed + 7)));
    return rock * (0.6 + 0.4 * Smooth(0.02, 0.12, joint));
  });
  return image;
}

// --- hand samples ------------------------------------------------------------------------

QImage SchistSample(QSize size, unsigned seed) {
  const double W = static_cast<double>(size.width()) / std::min(size.width(), size.height());
  const double unit = std::min(size.width(), size.height());
  const QPointF centre(W * unit * 0.5, unit * 0.45);
  // One outline serves for both the shadow and the clip, so the rock and its shadow match.
  const QPainterPath rock = Blob(centre, unit * 0.42, unit * 0.28, 0.12, seed);
  QImage image = Shade(size, [&](double u, double v) {
    return Mix(Rgb{120, 124, 128}, Rgb{150, 152, 156}, Fbm(u * 30, v * 30, 4, seed + 1));
  });
  // The rock texture is painted over the full picture; the clip below cuts it to the sample's
  // outline.
  QImage face = Shade(size, [&](double u, double v) {
    // Silvery foliation with garnet porphyroblasts.
    const double foliation =
        std::sin((v * 0.9 + 0.1 * u) * 140 + 10 * Fbm(u * 2, v * 2, 4, seed + 2));
    Rgb schist = Mix(Rgb{80, 76, 70}, Rgb{176, 170, 158}, 0.5 + 0.5 * foliation);
    schist = schist * (0.85 + 0.3 * Fbm(u * 120, v * 40, 3, seed + 3));
    const Cell g = Voronoi(u * 14, v * 14, seed + 4);
    // About one cell in three carries a garnet. A radius of 0.17 cells is 0.17/14 of the shorter
    // side, some 15 pixels at 1600 x 1200.
    if (g.id % 3 == 0 && g.d1 < 0.17) {
      const double rim = g.d1 / 0.17;
      Rgb garnet = Rgb{122, 34, 30} * (0.65 + 0.5 * (1 - rim));
      if (rim < 0.35) garnet = Mix(garnet, Rgb{220, 140, 130}, (0.35 - rim) * 1.5);
      return garnet;
    }
    return schist;
  });
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The shadow must come before the clip is set, because most of what shows of it lies outside the
  // rock.
  DrawShadow(p, rock, QPointF(unit * 0.02, unit * 0.025), unit * 0.02);
  p.setClipPath(rock);
  p.drawImage(0, 0, face);
  QRadialGradient light(centre - QPointF(unit * 0.15, unit * 0.12), unit * 0.5);
  light.setColorAt(0, QColor(255, 255, 255, 40));
  light.setColorAt(1, QColor(0, 0, 0, 70));
  // The clip is still active, so this light and shade falls on the rock and not on the backdrop.
  p.fillRect(image.rect(), light);
  // Without this the scale bar and the card, which lie largely outside the outline, would be cut
  // away.
  p.setClipping(false);
  DrawScaleBar(p, QPointF(W * unit * 0.08, unit * 0.84), unit * 0.07, 5);
  const QRectF card(W * unit * 0.68, unit * 0.8, unit * 0.3, unit * 0.12);
  p.setPen(QPen(QColor(60, 60, 60), unit * 0.002));
  p.setBrush(QColor(248, 246, 236));
  p.drawRect(card);
  p.setFont(LabelFont(unit * 0.035, true));
  p.setPen(QColor(20, 20, 90));
  p.drawText(card, Qt::AlignCenter, QStringLiteral("VG-03-117"));
  return image;
}

QImage VeinSample(QSize size, unsigned seed) {
  const double unit = std::min(size.width(), size.height());
  const double H = static_cast<double>(size.height()) / unit;
  const QPointF centre(unit * 0.5, H * unit * 0.42);
  const QPainterPath rock = Blob(centre, unit * 0.36, unit * 0.46, 0.15, seed);
  QImage image = Shade(size, [&](double u, double v) {
    // Canvas sample bag cloth.
    const double weave = 0.5 + 0.25 * (std::sin(u * 700) + std::sin(v * 700));
    return Mix(Rgb{176, 160, 128}, Rgb{200, 186, 152},
               0.6 * weave + 0.4 * Fbm(u * 10, v * 10, 3, seed + 1));
  });
  QImage face = Shade(size, [&](double u, double v) {
    const Rgb host = Mix(Rgb{70, 80, 74}, Rgb{104, 112, 100}, Fbm(u * 25, v * 25, 5, seed + 2));
    // A quartz vein crossing the sample, with pyrite cubes inside it.
    const double d =
        std::abs((v - 0.62 * H) + 0.45 * (u - 0.5) + 0.03 * Fbm(u * 6, v * 6, 3, seed + 3));
    if (d > 0.09) return host;
    Rgb quartz = Mix(Rgb{214, 214, 206}, Rgb{246, 246, 240}, Fbm(u * 40, v * 40, 4, seed + 4));
    const double gx = u * 22, gy = v * 22;
    const double cx = std::floor(gx), cy = std::floor(gy);
    // The vein is divided into small squares, and a hash picks about 30 percent of them to hold a
    // cube. Testing the square's whole numbers gives every pixel in it the same answer.
    if (Hash01(static_cast<int>(cx), static_cast<int>(cy), seed + 5) > 0.7) {
      const double fx = gx - cx, fy = gy - cy;
      if (fx > 0.25 && fx < 0.7 && fy > 0.3 && fy < 0.75) {
        const Rgb brass{200, 168, 80};
        // A strip along the left and top sides gets 1.2 and the rest 0.92, which makes the cube
        // look raised.
        return brass * (0.8 + 0.4 * (fx < 0.32 || fy < 0.37 ? 1.0 : 0.3));
      }
    }
    if (d > 0.075) quartz = quartz * 0.75;  // the vein's selvage
    return quartz;
  });
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  DrawShadow(p, rock, QPointF(unit * 0.02, unit * 0.025), unit * 0.02);
  p.setClipPath(rock);
  p.drawImage(0, 0, face);
  QRadialGradient light(centre - QPointF(unit * 0.12, unit * 0.15), unit * 0.55);
  light.setColorAt(0, QColor(255, 255, 255, 35));
  light.setColorAt(1, QColor(0, 0, 0, 80));
  p.fillRect(image.rect(), light);
  p.setClipping(false);
  // A coin for scale.
  const QPointF coin(unit * 0.78, H * unit * 0.88);
  const double r = unit * 0.065;
  QRadialGradient metal(coin - QPointF(r * 0.3, r * 0.3), r * 1.3);
  metal.setColorAt(0, QColor(236, 214, 150));
  metal.setColorAt(1, QColor(150, 118, 60));
  p.setPen(QPen(QColor(110, 86, 40), r * 0.08));
  p.setBrush(metal);
  p.drawEllipse(coin, r, r);
  p.setFont(LabelFont(r * 0.6, true));
  p.setPen(QColor(120, 92, 44));
  p.drawText(QRectF(coin.x() - r, coin.y() - r, 2 * r, 2 * r), Qt::AlignCenter,
             QStringLiteral("2"));
  return image;
}

// --- structures -------------------------------------------------------------------------

QImage UprightFold(QSize size, unsigned seed) {
  const double W = static_cast<double>(size.width()) / std::min(size.width(), size.height());
  QImage image = Shade(size, [&](double u, double v) {
    // Tight folds: the bands' height follows a sharpened sine.
    const double phase = (u / W) * 2 * kPi * 2.2;
    const double s = std::sin(phase);
    // A negative base with a fractional power gives NaN, so the power is taken of the absolute
    // value and the sign put back. The exponent below 1 steepens the limbs: s = 0.1 becomes about
    // 0.35.
    const double fold = 0.22 * std::copysign(std::pow(std::abs(s), 0.45), s);
    const double layer = (v + fold + 0.01 * Fbm(u * 10, v * 10, 3, seed)) * 26;
    // The layer number can be negative near the top, where the fold may outweigh v. The tests
    // below still work, since they only ask whether a remainder is zero.
    const int index = static_cast<int>(std::floor(layer));
    const double within = layer - index;
    Rgb chert = index % 2 ? Rgb{166, 60, 52} : Rgb{112, 108, 104};
    // Every fifth layer is pale whatever its parity, which breaks up the plain alternation of red
    // and grey.
    if (index % 5 == 0) chert = Rgb{210, 206, 196};
    chert = chert * (0.85 + 0.25 * Fbm(u * 60, v * 60, 4, seed + 1));
    chert = chert * (0.7 + 0.3 * Smooth(0, 0.1, within) * Smooth(1, 0.9, within));
    // Wet surface: a broad highlight.
    const double sheen = Smooth(0.6, 0.8, Fbm(u * 2, v * 2, 3, seed + 2));
    return Mix(chert, chert * 1.25 + Rgb{20, 20, 20}, sheen * 0.4);
  });
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double unit = std::min(size.width(), size.height());
  // A pencil for scale.
  p.save();
  p.translate(W * unit * 0.12, unit * 0.86);
  p.rotate(-8);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(232, 184, 40));
  p.drawRect(QRectF(0, 0, unit * 0.3, unit * 0.02));
  p.setBrush(QColor(236, 206, 160));
  QPolygonF tip;
  tip << QPointF(unit * 0.3, 0) << QPointF(unit * 0.34, unit * 0.01)
      << QPointF(unit * 0.3, unit * 0.02);
  p.drawPolygon(tip);
  p.restore();
  return image;
}

QImage FaultedDyke(QSize size, unsigned seed) {
  const double W = static_cast<double>(size.width()) / std::min(size.width(), size.height());
  QImage image = Shade(size, [&](double u, double v) {
    // Pink granite, speckled.
    const Cell grain = Voronoi(u * 90, v * 90, seed);
    // One draw per grain sorts them into about half pink, three tenths pale and two tenths dark.
    const unsigned kind = grain.id % 10;
    Rgb granite = kind < 5 ? Rgb{206, 150, 138} : kind < 8 ? Rgb{222, 218, 210} : Rgb{40, 38, 40};
    granite = granite * (0.85 + 0.15 * Fbm(u * 20, v * 20, 3, seed + 1));
    // The fault: a line across the picture; the far side moved down.
    const double fault = 0.95 - 0.5 * u - v + 0.01 * Fbm(u * 20, v * 20, 3, seed + 2);
    const double offset = fault > 0 ? 0.0 : 0.3;
    // Distance from a slanting centre line, measured along u. The offset of 0.3 times the slope of
    // 0.6 puts the dyke 0.18 units further right below the fault than above it.
    const double dyke = std::abs((u - 0.45 * W) - (v + offset) * 0.6);
    Rgb rock = granite;
    if (dyke < 0.11) {
      rock = Mix(Rgb{40, 46, 44}, Rgb{70, 76, 70}, Fbm(u * 80, v * 80, 3, seed + 3));
      rock = rock * (0.9 + 0.1 * Smooth(0.11, 0.07, dyke));
    }
    // Crushed rock along the fault plane.
    const double gouge = Smooth(0.025, 0.0, std::abs(fault));
    return Mix(rock, Rgb{150, 120, 100} * (0.7 + 0.5 * Fbm(u * 200, v * 200, 2, seed + 4)), gouge);
  });
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double unit = std::min(size.width(), size.height());
  // A field notebook for scale.
  const QRectF book(W * unit * 0.08, unit * 0.68, unit * 0.2, unit * 0.26);
  p.setPen(QPen(QColor(30, 30, 30), unit * 0.003));
  p.setBrush(QColor(200, 40, 36));
  p.drawRoundedRect(book, unit * 0.01, unit * 0.01);
  p.setFont(LabelFont(unit * 0.025, true));
  p.setPen(QColor(250, 240, 230));
  p.drawText(book, Qt::AlignCenter, QStringLiteral("FIELD\nBOOK"));
  return image;
}

// --- miscellaneous ---------------------------------------------------------------------

QImage FieldCamp(QSize size, unsigned seed) {
  const double W = static_cast<double>(size.width()) / std::min(size.width(), size.height());
  QImage image = Shade(size, [&](double u, double v) {
    // The ranges are far 0.28 to 0.42, near 0.47 to 0.55 and shore 0.62. They never overlap, so
    // the tests below can run from top to bottom and the first match is the right one.
    const double far = 0.42 - 0.14 * Fbm(u * 1.2, 0, 5, seed);
    const double near = 0.55 - 0.08 * Fbm(u * 2.5, 2, 5, seed + 1);
    const double shore = 0.62;
    if (v < far) return Clouds(Sky(v, 0, far), u, v, seed + 2);
    if (v < near) {
      const double snow =
          Smooth(0.0, 0.03, (far + 0.06) - v) * Smooth(0.5, 0.7, Fbm(u * 10, v * 10, 3, seed + 3));
      return Mix(Mix(Rgb{110, 120, 140}, Rgb{140, 146, 160}, Fbm(u * 8, v * 8, 4, seed + 4)),
                 Rgb{240, 242, 248}, snow);
    }
    if (v < shore) {
      const double tree = Fbm(u * 60, v * 20, 3, seed + 5);
      return Mix(Rgb{24, 44, 28}, Rgb{54, 80, 46}, tree);
    }
    if (v < shore + 0.12) {
      // The lake, mirroring the hills in broken streaks.
      const double ripple = Fbm(u * 3, v * 160, 3, seed + 6);
      return Mix(Rgb{60, 90, 120}, Rgb{130, 160, 190}, ripple);
    }
    const double grass = Fbm(u * 40, v * 40, 4, seed + 7);
    return Mix(Rgb{96, 110, 56}, Rgb{150, 150, 90}, grass) * (0.9 + 0.2 * (v - shore));
  });
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double unit = std::min(size.width(), size.height());
  const QColor tents[] = {QColor(230, 120, 30), QColor(40, 100, 170), QColor(220, 190, 50)};
  for (int i = 0; i < 3; ++i) {
    // Each further tent stands higher in the picture and is smaller, so it seems further away: the
    // base goes from 0.88 to 0.82 and the width from 0.16 to 0.12.
    const double cx = W * unit * (0.25 + 0.2 * i), base = unit * (0.88 - 0.03 * i);
    const double w = unit * (0.16 - 0.02 * i), h = unit * (0.11 - 0.015 * i);
    QPolygonF tent;
    tent << QPointF(cx - w / 2, base) << QPointF(cx, base - h) << QPointF(cx + w / 2, base);
    QLinearGradient shade(cx - w / 2, 0, cx + w / 2, 0);
    shade.setColorAt(0, tents[i].darker(130));
    shade.setColorAt(0.5, tents[i]);
    shade.setColorAt(1, tents[i].darker(160));
    p.setPen(QPen(tents[i].darker(200), unit * 0.002));
    p.setBrush(shade);
    p.drawPolygon(tent);
    p.setBrush(QColor(20, 20, 20));
    QPolygonF door;
    door << QPointF(cx - w * 0.08, base) << QPointF(cx, base - h * 0.55)
         << QPointF(cx + w * 0.08, base);
    p.drawPolygon(door);
  }
  return image;
}

QImage ThinSection(QSize size, unsigned seed) {
  const double W = static_cast<double>(size.width()) / std::min(size.width(), size.height());
  const double H = static_cast<double>(size.height()) / std::min(size.width(), size.height());
  QImage image = Shade(size, [&](double u, double v) {
    // The view is a disc about the centre. Its brightness already fades to black between 0.44 and
    // 0.47, so the cut here leaves no hard edge.
    const double r = std::hypot(u - W / 2, v - H / 2);
    if (r > 0.47) return Rgb{6, 6, 8};
    const Cell c = Voronoi(u * 9 + 0.2 * Fbm(u * 5, v * 5, 3, seed), v * 9, seed + 1);
    // One number per grain chooses both its colour family and its place within that family, so the
    // colour is uniform across a grain.
    const double hue = static_cast<double>(c.id % 1000) / 1000;
    // Interference colours: first- and second-order tints, some grains dark.
    Rgb colour;
    if (hue < 0.25) {
      colour = Mix(Rgb{20, 20, 24}, Rgb{200, 200, 196}, hue * 4);  // plagioclase greys
      // Albite twins: thin alternating stripes.
      const double twin = std::sin((u * std::cos(hue * 9) + v * std::sin(hue * 9)) * 260);
      colour = colour * (twin > 0 ? 1.0 : 0.55);
    } else if (hue < 0.6) {
      const double t = (hue - 0.25) / 0.35;
      // Two blends in a row, relying on the clamp in Mix. At t = 0.25 the inner one is halfway and
      // the outer one is still at 0; at t = 0.75 the inner one is complete and the outer one
      // halfway.
      colour = Mix(Mix(Rgb{230, 180, 40}, Rgb{200, 40, 120}, t * 2), Rgb{40, 90, 210}, t * 2 - 1);
    } else {
      colour = Mix(Rgb{60, 170, 90}, Rgb{230, 120, 60}, (hue - 0.6) / 0.4);  // pyroxene
    }
    colour = colour * (0.85 + 0.2 * Fbm(u * 40, v * 40, 3, seed + 2));
    const double edge = Smooth(0.0, 0.03, c.d2 - c.d1);
    return colour * (0.4 + 0.6 * edge) * (1 - Smooth(0.44, 0.47, r));
  });
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double unit = std::min(size.width(), size.height());
  p.setPen(QPen(QColor(240, 240, 240), unit * 0.006));
  p.drawLine(QPointF(W * unit * 0.74, unit * 0.94),
             QPointF(W * unit * 0.74 + unit * 0.1175, unit * 0.94));
  p.setFont(LabelFont(unit * 0.03));
  p.setPen(QColor(240, 240, 240));
  p.drawText(QPointF(W * unit * 0.74, unit * 0.925), QStringLiteral("1 mm"));
  return image;
}

// Darkens towards the corners and adds grain, writing straight into the given image. It needs a
// 32-bit format such as the one Shade creates, and a second call would darken the picture again.
void CameraFinish(QImage& image, unsigned seed) {
  const double cx = image.width() / 2.0, cy = image.height() / 2.0;
  const double reach = std::hypot(cx, cy);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // The factor is 1 at the centre and 0.78 in the top left corner, and the power of 2.2 keeps
      // most of the fall near the edges.
      const double fall = 1 - 0.22 * std::pow(std::hypot(x - cx, y - cy) / reach, 2.2);
      const std::uint32_t h = Hash(x, y, seed);
      // A value from -4 to 4, shared by the three channels so that the grain changes brightness
      // and not hue. It is added after the darkening, so its strength is the same in the corners.
      const int grain = static_cast<int>(h % 9) - 4;
      auto ch = [&](int c) { return std::clamp(static_cast<int>(c * fall) + grain, 0, 255); };
      row[x] = qRgb(ch(qRed(row[x])), ch(qGreen(row[x])), ch(qBlue(row[x])));
    }
  }
}

}  // namespace gallery
