/*
 * Draws one-page A4 publications in PDF with invented geological figures. MakePdf opens a PDF
 * writer at 72 dots per inch and hands the painter to DrawPage, which sets the text from the top
 * down and gives the space that is left to DrawFigure. That picks a map, a column or a
 * cross-section, which take their strata from two shared unit tables whose order matters. Shapes
 * come from noise and random numbers driven by the layout's seed. The helpers leave their pen,
 * brush and font set on the painter, so each drawing step sets what it needs first.
 */
#include "documents.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPolygonF>
#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "noise.h"
#include "output.h"
#include "pictures.h"

namespace demo {

namespace {

// All drawing is in points: the writer runs at 72 dots per inch.
constexpr double kMargin = 48;
// Constructed at start-up and shared by all figures; kInk serves for outlines and text, kTeal and
// kFace for the page's masthead.
const QColor kTeal(0, 173, 187);
const QColor kFace(128, 255, 255);
const QColor kInk(34, 40, 44);
const QColor kGrey(110, 118, 122);

// Sizes are points, which equal the painter's units at 72 dots per inch, so text offsets can be
// given in the same numbers as the shapes.
QFont Sans(double points, bool bold = false) {
  return MakeFont(QStringLiteral("DejaVu Sans"), points, bold ? QFont::Bold : QFont::Normal);
}
// Two faces only: each embedded font subset costs several kilobytes.
QFont Title(double points) { return Sans(points, true); }

// One deposit or rock type, as shown in figures and legends. DrawCrossSection reads the thickness
// too, to stack the strata. The defaults let a legend entry be made from a name and a colour
// alone.
struct Unit {
  const char* name;
  QColor colour;
  Qt::BrushStyle pattern = Qt::NoBrush;
  double thickness = 0;   // metres, for columns
  double resistance = 1;  // relative width of the column
};

// Listed from the top of the sequence down, 354 m in all. DrawColumn and DrawCrossSection stack
// the units in this order, and DrawMap picks them by index, so a new or moved entry means checking
// kMapped there.
const std::vector<Unit>& BedrockUnits() {
  static const std::vector<Unit> units = {
      {"Halde Limestone", QColor(168, 206, 232), Qt::CrossPattern, 60, 1.0},
      {"Brisk Shale", QColor(196, 196, 206), Qt::HorPattern, 35, 0.62},
      {"Tarsk Sandstone", QColor(246, 226, 146), Qt::Dense7Pattern, 55, 0.9},
      {"Marl coal seam", QColor(70, 66, 70), Qt::NoBrush, 6, 0.5},
      {"Ettin Shale", QColor(176, 204, 170), Qt::HorPattern, 38, 0.6},
      {"Red Vorn Sandstone", QColor(232, 152, 122), Qt::Dense7Pattern, 70, 0.95},
      {"Kolm Conglomerate", QColor(222, 192, 150), Qt::Dense6Pattern, 40, 1.0},
      {"Basement granite", QColor(240, 176, 194), Qt::DiagCrossPattern, 50, 0.85},
  };
  return units;
}

// Also from the top down, 27 m in all. DrawMap relies on the positions: 0 to 2 are the patches, 3
// the till that covers the region and 5 the bedrock that shows through.
const std::vector<Unit>& QuaternaryUnits() {
  static const std::vector<Unit> units = {
      {"Peat and organic silt", QColor(176, 150, 120), Qt::HorPattern, 2, 0.5},
      {"Glaciolacustrine clay", QColor(198, 220, 242), Qt::HorPattern, 5, 0.55},
      {"Glaciofluvial sand and gravel", QColor(250, 236, 150), Qt::Dense6Pattern, 7, 0.95},
      {"Upper till (Tarsk till)", QColor(236, 218, 178), Qt::Dense7Pattern, 6, 0.8},
      {"Lower till (Ettin till)", QColor(214, 196, 170), Qt::Dense7Pattern, 4, 0.75},
      {"Bedrock", QColor(240, 176, 194), Qt::DiagCrossPattern, 3, 1.0},
  };
  return units;
}

// Coordinates on a quarter-point grid print short in the PDF's content stream.
QPointF Snap(QPointF at) { return QPointF(std::round(at.x() * 4) / 4, std::round(at.y() * 4) / 4); }

// A closed wobbly outline around `centre`.
QPolygonF Blob(QPointF centre, double rx, double ry, std::uint32_t seed, double roughness,
               int points = 36, double detail = 1.6) {
  // The noise is read along a circle, so the value after the last point meets the first and the
  // outline closes without a jump. A noise value of 0.75 with roughness 0.3 gives a wobble of
  // 1.15, a point 15% further out. The first point is not repeated at the end; callers close the
  // path.
  QPolygonF blob;
  for (int i = 0; i < points; ++i) {
    const double a = 2 * std::numbers::pi * i / points;
    const double wobble =
        1 +
        roughness * (Fbm(std::cos(a) * detail + 5, std::sin(a) * detail + 5, 4, seed) - 0.5) * 2;
    blob << Snap(centre + QPointF(std::cos(a) * rx * wobble, std::sin(a) * ry * wobble));
  }
  return blob;
}

// A line across `frame` near height y that wanders up and down.
QPolygonF Wander(const QRectF& frame, double y, double amplitude, std::uint32_t seed) {
  // The tilt is spread evenly about the middle of the frame, so it lifts one side as much as it
  // lowers the other.
  QPolygonF line;
  const double tilt = (Hash01(1, 2, seed) - 0.5) * frame.height() * 0.3;
  // Starts 10 points left of the frame and ends more than 10 points past its right edge, so that
  // bands built from these lines have their ends outside the frame.
  for (double x = frame.left() - 10; x <= frame.right() + 22; x += 12) {
    const double t = (x - frame.left()) / frame.width();
    line << Snap(
        QPointF(x, y + tilt * (t - 0.5) + amplitude * (Fbm(t * 4, 0.5, 4, seed) - 0.5) * 2));
  }
  return line;
}

// Paints twice because a pattern brush leaves the gaps between its marks unpainted: first the
// solid colour, then the pattern in a darker shade of it.
void DrawSwatch(QPainter& p, const QRectF& box, const Unit& unit) {
  p.setPen(QPen(kInk, 0.4));
  p.setBrush(unit.colour);
  p.drawRect(box);
  if (unit.pattern != Qt::NoBrush) {
    p.setBrush(QBrush(unit.colour.darker(150), unit.pattern));
    p.drawRect(box);
  }
}

// Rows are 15 points apart from 16 points below topLeft. DrawSwatch changes the pen, so the text
// pen is set again for each row.
void DrawLegend(QPainter& p, QPointF topLeft, const std::vector<Unit>& units) {
  p.setFont(Sans(7.5, true));
  p.setPen(kInk);
  p.drawText(topLeft + QPointF(0, 8), QStringLiteral("LEGEND"));
  p.setFont(Sans(7));
  double y = topLeft.y() + 16;
  for (std::size_t i = 0; i < units.size(); ++i) {
    DrawSwatch(p, QRectF(topLeft.x(), y, 16, 10), units[i]);
    p.setPen(kInk);
    p.drawText(QPointF(topLeft.x() + 22, y + 8), QString::fromLatin1(units[i].name));
    y += 15;
  }
}

// The third point lies 5 points above the two tail corners, which gives the arrow its notch. The
// letter stands just below the tail.
void DrawNorthArrow(QPainter& p, QPointF tip) {
  QPolygonF arrow;
  arrow << tip << tip + QPointF(6, 20) << tip + QPointF(0, 15) << tip + QPointF(-6, 20);
  p.setPen(QPen(kInk, 0.6));
  p.setBrush(kInk);
  p.drawPolygon(arrow);
  p.setFont(Sans(8, true));
  p.drawText(QRectF(tip.x() - 8, tip.y() + 21, 16, 10), Qt::AlignCenter, QStringLiteral("N"));
}

// kmWidth is the number of points per kilometre. Four blocks of 2.5 km make a 10 km bar: at 9
// points per kilometre each block is 22.5 points wide and the bar 90, and the labels 0, 5 and 10
// fall on block edges.
void DrawScaleBar(QPainter& p, QPointF origin, double kmWidth) {
  p.setPen(QPen(kInk, 0.5));
  for (int i = 0; i < 4; ++i) {
    p.setBrush(i % 2 ? Qt::white : kInk);
    p.drawRect(QRectF(origin.x() + i * kmWidth * 2.5, origin.y(), kmWidth * 2.5, 4));
  }
  p.setFont(Sans(6.5));
  for (int km : {0, 5, 10}) {
    p.drawText(QRectF(origin.x() + km * kmWidth - 10, origin.y() + 5, 20, 9), Qt::AlignCenter,
               QString::number(km));
  }
  p.drawText(QPointF(origin.x() + 10 * kmWidth + 12, origin.y() + 12), QStringLiteral("km"));
}

// The text is centred in a box 300 points wide around the given point, and the letter spacing
// grows with the type size.
void DrawSpacedLabel(QPainter& p, QPointF centre, const QString& text, double points) {
  QFont font = Sans(points);
  font.setLetterSpacing(QFont::AbsoluteSpacing, points * 0.5);
  p.setFont(font);
  p.setPen(QColor(80, 80, 84));
  p.drawText(QRectF(centre.x() - 150, centre.y() - 10, 300, 20), Qt::AlignCenter, text);
}

// The two points must differ, since the direction is divided by their distance. d runs along the
// arrow and n across it, so the head is 5 points long and 4.8 wide with its tip exactly at `to`.
void DrawArrow(QPainter& p, QPointF from, QPointF to, double width) {
  p.setPen(QPen(kInk, width, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(from, to);
  const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
  const QPointF n(-d.y(), d.x());
  QPolygonF head;
  head << to << to - d * 5 + n * 2.4 << to - d * 5 - n * 2.4;
  p.setBrush(kInk);
  p.setPen(Qt::NoPen);
  p.drawPolygon(head);
}

// Paints from the ground up: region, deposits or strata, lakes, symbols, then outlines and
// lettering, so later steps cover earlier ones. One random generator serves the whole map, so
// adding or removing a draw shifts everything placed after it.
void DrawMap(QPainter& p, const QRectF& box, Figure figure, std::uint32_t seed,
             const QString& regionName) {
  const bool surficial = figure != Figure::kGeologyMap;
  const std::vector<Unit>& units = surficial ? QuaternaryUnits() : BedrockUnits();
  // The 140 points kept free on the right hold the legend; DrawPage uses the same number when it
  // limits the figure's height.
  const QRectF frame(box.left(), box.top(), box.width() - 140, box.height());
  Rng rng(seed);

  p.setPen(Qt::NoPen);
  p.setBrush(QColor(252, 250, 244));
  p.drawRect(frame);
  const QPolygonF region =
      Blob(frame.center(), frame.width() * 0.45, frame.height() * 0.43, seed, 0.3, 64, 3.2);
  QPainterPath regionPath;
  regionPath.addPolygon(region);
  regionPath.closeSubpath();
  // Symbols are tested by their position with this and dropped when outside, while areas are cut
  // to the region's edge by `fill`.
  const auto inside = [&](QPointF at) { return region.containsPoint(at, Qt::OddEvenFill); };
  // Shapes are cut to the region here rather than with a clip path: the PDF
  // writer would repeat a clip path with every change of pen or brush.
  const auto fill = [&](const QPolygonF& shape, const QColor& colour, const QPen& pen) {
    QPainterPath path;
    path.addPolygon(shape);
    path.closeSubpath();
    p.setPen(pen);
    p.setBrush(colour);
    p.drawPath(path.intersected(regionPath));
  };
  // The inset keeps the point away from the frame's edges, but it may still lie outside the
  // region.
  const auto randomPoint = [&](double inset) {
    return Snap(QPointF(rng.Range(frame.left() + inset, frame.right() - inset),
                        rng.Range(frame.top() + inset, frame.bottom() - inset)));
  };

  if (surficial) {
    // Till blankets the region; the other deposits lie in patches on it.
    fill(region, units[3].colour, Qt::NoPen);
    // The index cycles through sand and gravel, clay and peat: of the eight patches, numbers 0, 3
    // and 6 are sand and gravel, 1, 4 and 7 clay, 2 and 5 peat. The offsets added to the seed
    // differ between the groups of blobs, so that their outlines differ.
    for (int i = 0; i < 8; ++i) {
      const Unit& unit = units[static_cast<std::size_t>(i % 3 == 0 ? 2 : (i % 3 == 1 ? 1 : 0))];
      const QPointF at = randomPoint(0);
      fill(Blob(at, rng.Range(18, 50), rng.Range(10, 30), seed + 10 + i, 0.5, 24), unit.colour,
           QPen(kInk, 0.3));
    }
    for (int i = 0; i < 5; ++i) {
      const QPointF at = randomPoint(0);
      fill(Blob(at, rng.Range(5, 12), rng.Range(4, 9), seed + 30 + i, 0.4, 14), units[5].colour,
           QPen(kInk, 0.3));
    }
  } else {
    // Strata strike across the map; each band runs to the next boundary.
    const int bands = 6;
    std::vector<QPolygonF> lines;
    // Six bands need seven boundaries. They are a fifth of the frame's height apart, from a tenth
    // above the top (k = 0) to a tenth below the bottom (k = 6), before tilt and wobble are added.
    for (int k = 0; k <= bands; ++k) {
      const double y = frame.top() + frame.height() * (k - 0.5) / (bands - 1);
      lines.push_back(Wander(frame, y, frame.height() * 0.12, seed + 1 + static_cast<unsigned>(k)));
    }
    for (int k = 0; k < bands; ++k) {
      QPolygonF band = lines[static_cast<std::size_t>(k)];
      const QPolygonF& next = lines[static_cast<std::size_t>(k + 1)];
      // The lower boundary is added backwards, so the outline runs right along the top and returns
      // left along the bottom. In the same direction it would cross itself.
      for (auto it = next.crbegin(); it != next.crend(); ++it) band << *it;
      // Map units in stratigraphic order; the thin coal seam is left off.
      static constexpr std::array<std::size_t, 7> kMapped = {0, 1, 2, 4, 5, 6, 7};
      // The seed chooses where the sequence starts and it wraps round at the end. With seed 3,
      // band 0 takes kMapped[3], the Ettin Shale, and band 4 is back at the Halde Limestone. Six
      // bands from seven entries never repeat a unit on one map.
      const Unit& unit = units[kMapped[(static_cast<std::size_t>(k) + seed) % kMapped.size()]];
      fill(band, unit.colour, QPen(kInk, 0.35));
    }
    // The fault cuts the strata at a slant.
    QPolygonF fault;
    // The limit slightly above 1 leaves room for rounding in the repeated addition, so the step at
    // the bottom edge is not lost.
    for (double t = 0; t <= 1.0001; t += 0.1) {
      const QPointF at(frame.left() + frame.width() * (0.55 + 0.25 * t + 0.03 * std::sin(t * 9)),
                       frame.top() + frame.height() * t);
      if (inside(at)) fault << at;
    }
    p.setPen(QPen(QColor(170, 30, 30), 1.4, Qt::DashLine));
    p.drawPolyline(fault);
  }

  // Water patches appear on all three kinds of map, above the deposits, strata and fault but below
  // the symbols.
  for (int i = 0; i < 4; ++i) {
    const QPointF at = randomPoint(35);
    fill(Blob(at, rng.Range(8, 22), rng.Range(5, 12), seed + 50 + i, 0.5, 18),
         QColor(182, 216, 240), QPen(QColor(60, 110, 170), 0.5));
  }

  if (figure == Figure::kIceFlowMap) {
    // Degrees clockwise from the page's right, because y grows downwards. The drumlins and arrows
    // therefore point to the upper left, and both vary a little around this one angle.
    const double angle = 215;
    p.setPen(QPen(QColor(120, 100, 70), 0.4));
    p.setBrush(QColor(206, 186, 140));
    for (int i = 0; i < 20; ++i) {
      const QPointF at = randomPoint(0);
      const double turn = rng.Range(-8, 8);
      const double length = std::round(rng.Range(7, 12));
      // Rounded to half points, so 2.7 becomes 2.5. Length and width are the ellipse's radii, half
      // its full size.
      const double width = std::round(rng.Range(2, 3.2) * 2) / 2;
      // Tested only after all the numbers for this drumlin are drawn, so a rejected one uses up as
      // many as an accepted one.
      if (!inside(at)) continue;
      p.save();
      p.translate(at);
      p.rotate(angle + turn);
      p.drawEllipse(QPointF(0, 0), length, width);
      p.restore();
    }
    for (int i = 0; i < 9; ++i) {
      const QPointF at = randomPoint(30);
      const double a = qDegreesToRadians(angle + rng.Range(-12, 12));
      const QPointF d(std::cos(a) * 26, std::sin(a) * 26);
      // Both ends must lie in the region, so no arrow has its tip or tail beyond the outline.
      if (inside(at - d / 2) && inside(at + d / 2)) DrawArrow(p, at - d / 2, at + d / 2, 1.1);
    }
    QPolygonF esker;
    // Runs from the upper right to the lower left of the frame, swaying 10 points to either side.
    for (double t = 0; t <= 1.0001; t += 0.05) {
      const QPointF at(frame.left() + frame.width() * (0.85 - 0.6 * t) + 10 * std::sin(t * 11),
                       frame.top() + frame.height() * (0.1 + 0.8 * t));
      if (inside(at)) esker << at;
    }
    p.setPen(QPen(QColor(20, 110, 60), 1.6, Qt::DotLine, Qt::RoundCap));
    p.drawPolyline(esker);
  }

  if (figure == Figure::kSampleMap || figure == Figure::kIceFlowMap) {
    p.setPen(QPen(kInk, 0.4));
    for (int i = 0; i < 34; ++i) {
      const QPointF at = randomPoint(0);
      // Gold in till is log-normal; a few sites stand far above the rest.
      const double au = std::exp(rng.Range(0.5, 3.4) + (rng.Uniform() > 0.93 ? 2.5 : 0));
      if (!inside(at)) continue;
      // On the sample map the radius grows with the square root of the gold value, so rich sites
      // do not swamp the map: a value of 100 gives 7 points. On the ice-flow map all sites are 2
      // points.
      const double r = figure == Figure::kSampleMap ? std::round(3 + std::sqrt(au) * 1.1) / 2 : 2;
      // Without the extra 2.5 in the exponent a value stays at or below about 30, so only the
      // boosted sites can pass 60 and turn red.
      p.setBrush(au > 60 ? QColor(214, 60, 30) : QColor(238, 170, 40));
      p.drawEllipse(at, r, r);
    }
  }

  // Drawn after the fills, so the region's outline is not half hidden under them.
  p.setPen(QPen(kInk, 0.9));
  p.setBrush(Qt::NoBrush);
  p.drawPolygon(region);
  p.setPen(QPen(kInk, 0.8));
  p.drawRect(frame);
  DrawSpacedLabel(p, frame.center() + QPointF(-frame.width() * 0.12, -frame.height() * 0.3),
                  regionName, 11);
  DrawNorthArrow(p, QPointF(frame.right() - 18, frame.top() + 8));
  DrawScaleBar(p, QPointF(frame.left() + 10, frame.bottom() - 20), 9);

  // A copy, because the unit tables are shared by all documents and the symbol entries belong to
  // this map only.
  std::vector<Unit> legend(units.begin(), units.end());
  if (figure == Figure::kIceFlowMap) legend.push_back({"Drumlin", QColor(206, 186, 140)});
  if (figure != Figure::kGeologyMap) legend.push_back({"Till sample site", QColor(238, 170, 40)});
  DrawLegend(p, QPointF(frame.right() + 14, frame.top() + 4), legend);
}

// Scales the units to fill the box's height exactly, so their total thickness must be above zero.
// In a box 400 points high the 354 m of bedrock get about 1.13 points per metre, which makes the 6
// m coal seam nearly 7 points thick.
void DrawColumn(QPainter& p, const QRectF& box, const std::vector<Unit>& units) {
  double total = 0;
  for (const Unit& u : units) total += u.thickness;
  const double scale = box.height() / total;
  const double left = box.left() + 54;
  const double maxWidth = std::min(110.0, box.width() * 0.3);
  double y = box.top();
  p.setFont(Sans(7.5));
  for (const Unit& u : units) {
    const double h = u.thickness * scale;
    const QRectF layer(left, y, maxWidth * u.resistance, h);
    DrawSwatch(p, layer, u);
    p.setPen(QPen(kGrey, 0.4, Qt::DotLine));
    // A dotted leader joins the layer's edge to its label, since less resistant layers are
    // narrower while the labels share one left edge.
    p.drawLine(QPointF(layer.right() + 3, y + h / 2), QPointF(left + maxWidth + 16, y + h / 2));
    p.setPen(kInk);
    p.drawText(QPointF(left + maxWidth + 20, y + h / 2 + 3),
               QStringLiteral("%1  (%2 m)").arg(QString::fromLatin1(u.name)).arg(u.thickness));
    y += h;
  }
  // Depth scale on the left.
  p.setPen(QPen(kInk, 0.6));
  p.drawLine(QPointF(left - 12, box.top()), QPointF(left - 12, box.bottom()));
  p.setFont(Sans(6.5));
  // Ticks every 50 m for the bedrock, 0 to 350, and every 5 m for the thinner Quaternary column, 0
  // to 25. The last tick need not fall on the column's base.
  const double step = total > 100 ? 50 : 5;
  for (double m = 0; m <= total + 0.01; m += step) {
    const double ty = box.top() + m * scale;
    p.drawLine(QPointF(left - 15, ty), QPointF(left - 12, ty));
    p.drawText(QRectF(box.left(), ty - 5, left - 18 - box.left(), 10),
               Qt::AlignRight | Qt::AlignVCenter, QString::number(m));
  }
  // Turned to read upwards beside the scale; the saved state keeps the rotation from reaching
  // later drawing.
  p.save();
  p.translate(box.left() + 6, box.center().y());
  p.rotate(-90);
  p.drawText(QRectF(-40, -6, 80, 12), Qt::AlignCenter, QStringLiteral("metres"));
  p.restore();
}

// Draws the strata once for each side of the fault. Every unit is made as a band across the whole
// section and then cut to the ground on its side, so the bands need not follow the surface or the
// fault themselves.
void DrawCrossSection(QPainter& p, const QRectF& box, std::uint32_t seed) {
  const std::vector<Unit>& units = BedrockUnits();
  const QRectF section = box.adjusted(24, 26, -24, -20);
  constexpr double kStep = 8;
  const auto ground = [&](double x) {
    const double t = (x - section.left()) / section.width();
    return section.top() + 14 + 16 * (Fbm(t * 5, 0.2, 4, seed) - 0.5) * 2;
  };
  const double faultTop = section.left() + section.width() * 0.64;
  // The fault leans to the right with depth: 100 points further down it lies 35 points further
  // right.
  const auto faultX = [&](double y) { return faultTop + (y - section.top()) * 0.35; };
  // Depth of the top of each unit, from the units' thicknesses; the lowest
  // one reaches below the section.
  std::vector<double> tops;
  double depth = 0;
  for (const Unit& unit : units) {
    tops.push_back(depth);
    depth += unit.thickness;
  }
  // Fits the depth to the middle of the lowest unit, 354 - 25 = 329 m, to 1.05 times the section's
  // height, so the scale follows the unit table when thicknesses change.
  const double metre = section.height() * 1.05 / (depth - units.back().thickness * 0.5);

  QPolygonF surface;
  for (double x = section.left(); x <= section.right() + 0.01; x += kStep) {
    surface << Snap(QPointF(x, ground(x)));
  }
  // The surface runs left to right, so the bottom right corner has to come before the bottom left
  // to keep the outline from crossing itself.
  QPolygonF underground = surface;
  underground << section.bottomRight() << section.bottomLeft();

  // Side 0 is the block left of the fault and side 1 the block right of it. Both use the same
  // slanting edge, so they meet without a gap.
  for (int side = 0; side < 2; ++side) {
    QPolygonF half;
    half << QPointF(side ? faultX(section.top()) : section.left(), section.top())
         << QPointF(side ? section.right() : faultX(section.top()), section.top())
         << QPointF(side ? section.right() : faultX(section.bottom()), section.bottom())
         << QPointF(side ? faultX(section.bottom()) : section.left(), section.bottom());
    QPainterPath block;
    block.addPolygon(underground.intersected(half));
    block.closeSubpath();
    // The block right of the fault has dropped.
    const double drop = side ? 40 * metre : 0;
    // Gives the height of the top of unit k. The first and last boundaries lie outside the
    // section, so the top unit reaches the ground and the lowest the bottom edge everywhere. The
    // fold lifts the others by up to 30% of the section's height at 35% across, and by about 11%
    // at 57% across.
    const auto boundary = [&](double x, std::size_t k) {
      if (k == 0) return section.top() - 40;
      if (k == units.size()) return section.bottom() + 40;
      const double t = (x - section.left()) / section.width();
      const double fold = section.height() * 0.3 * std::exp(-std::pow((t - 0.35) / 0.22, 2));
      return section.top() + 8 + tops[k] * metre - fold + drop + t * 10;
    };
    for (std::size_t k = 0; k < units.size(); ++k) {
      QPolygonF band;
      for (double x = section.left(); x <= section.right() + 0.01; x += kStep) {
        band << Snap(QPointF(x, boundary(x, k)));
      }
      for (double x = section.right(); x >= section.left() - 0.01; x -= kStep) {
        band << Snap(QPointF(x, boundary(x, k + 1)));
      }
      QPainterPath bandPath;
      bandPath.addPolygon(band);
      bandPath.closeSubpath();
      const QPainterPath piece = bandPath.intersected(block);
      // A unit may lie wholly outside this block, for instance above the ground, and then there is
      // nothing to paint.
      if (piece.isEmpty()) continue;
      const Unit& unit = units[k];
      p.setPen(QPen(kInk, 0.35));
      p.setBrush(unit.colour);
      p.drawPath(piece);
      if (unit.pattern != Qt::NoBrush) {
        // The outline is already drawn, so the pattern pass uses no pen.
        p.setPen(Qt::NoPen);
        p.setBrush(QBrush(unit.colour.darker(150), unit.pattern));
        p.drawPath(piece);
      }
    }
  }
  // Starts the red line at ground level instead of the section's top edge, where it would stand in
  // the air. The height is read at the x where the fault meets that top edge.
  const double faultGround = ground(faultX(section.top()));
  p.setPen(QPen(QColor(170, 30, 30), 1.6));
  p.drawLine(QPointF(faultX(faultGround), faultGround),
             QPointF(faultX(section.bottom()), section.bottom()));
  p.setPen(QPen(QColor(40, 110, 40), 1.4));
  p.drawPolyline(surface);
  p.setPen(QPen(kInk, 0.7));
  p.setBrush(Qt::NoBrush);
  p.drawRect(section);
  p.setFont(Sans(11, true));
  p.setPen(kInk);
  p.drawText(QPointF(section.left() - 4, section.top() - 8), QStringLiteral("A"));
  p.drawText(QPointF(section.right() - 6, section.top() - 8), QStringLiteral("B"));
  p.setFont(Sans(7));
  p.drawText(
      QPointF(section.left(), box.bottom() - 4),
      QStringLiteral("Vertical exaggeration x5. Kessel Fault in red; land surface in green."));
}

// Map labels depend on the title: one containing "Vorn", in that exact case, gives VORN, and any
// other gives TARSK. The two columns ignore the seed.
void DrawFigure(QPainter& p, const QRectF& box, const DocumentLayout& layout) {
  switch (layout.figure) {
    case Figure::kGeologyMap:
    case Figure::kIceFlowMap:
    case Figure::kSampleMap:
      DrawMap(p, box, layout.figure, layout.seed,
              layout.title.contains(QLatin1String("Vorn")) ? QStringLiteral("VORN")
                                                         : QStringLiteral("TARSK"));
      break;
    case Figure::kBedrockColumn:
      DrawColumn(p, box, BedrockUnits());
      break;
    case Figure::kQuaternaryColumn:
      DrawColumn(p, box, QuaternaryUnits());
      break;
    case Figure::kCrossSection:
      DrawCrossSection(p, box, layout.seed);
      break;
  }
}

// Draws wrapped text in the given width from y; returns the y below it.
double DrawParagraph(QPainter& p, const QString& text, const QFont& font, double left, double y,
                     double width, int flags = Qt::AlignLeft) {
  // The font must be set before measuring, because boundingRect uses the painter's current one.
  // The 1000 point height only gives the measurement room; the text is then drawn in the height it
  // needs. The colour is the caller's pen.
  p.setFont(font);
  const QRectF bounds =
      p.boundingRect(QRectF(left, y, width, 1000), flags | Qt::TextWordWrap, text);
  p.drawText(QRectF(left, y, width, bounds.height()), flags | Qt::TextWordWrap, text);
  return y + bounds.height();
}

// y moves down the page as each paragraph returns its lower edge, so a longer title or summary
// pushes the rest down and leaves less height for the figure.
void DrawPage(QPainter& p, const QSizeF& page, const DocumentLayout& layout) {
  const double width = page.width() - 2 * kMargin;
  p.fillRect(QRectF(0, 0, page.width(), 66), kTeal);
  p.fillRect(QRectF(0, 66, page.width(), 3), kFace);
  p.setPen(Qt::white);
  QFont masthead = Sans(12.5, true);
  masthead.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
  p.setFont(masthead);
  p.drawText(QPointF(kMargin, 32), QStringLiteral("VELTRA GEOLOGICAL SURVEY"));
  p.setFont(Sans(8.5));
  p.setPen(kFace);
  p.drawText(QPointF(kMargin, 49), QStringLiteral("Tarsk data disc - demonstration edition"));
  p.setFont(Sans(12, true));
  p.setPen(Qt::white);
  p.drawText(QRectF(kMargin, 18, width, 20), Qt::AlignRight | Qt::AlignVCenter, layout.series);

  p.setPen(kInk);
  double y = 100;
  // A figure sheet, which has no summary, gets a smaller title.
  y = DrawParagraph(p, layout.title, Title(layout.summary.isEmpty() ? 17 : 21), kMargin, y, width);
  p.setPen(kGrey);
  y = DrawParagraph(p, layout.authors, Sans(11), kMargin, y + 8, width);
  y = DrawParagraph(p, layout.date, Sans(9), kMargin, y + 2, width);
  p.fillRect(QRectF(kMargin, y + 10, 60, 2), kTeal);
  y += 26;

  if (!layout.summary.isEmpty()) {
    p.setPen(kInk);
    y = DrawParagraph(p, QStringLiteral("Summary"), Sans(10.5, true), kMargin, y, width);
    y = DrawParagraph(p, layout.summary, Sans(9.5), kMargin, y + 4, width, Qt::AlignJustify);
    y += 18;
  }
  const double footer = page.height() - 40;
  // The 34 points above the footer are for the caption, which starts 8 points below the figure.
  double figureHeight = footer - 34 - y;
  if (layout.figure == Figure::kBedrockColumn || layout.figure == Figure::kQuaternaryColumn) {
    figureHeight = std::min(figureHeight, 400.0);
  } else if (!layout.landscape) {
    // Keeps a portrait map's frame at most 1.15 times as high as it is wide. On A4 the width is
    // 595 - 96 = 499 points, so the limit is 359 * 1.15, about 413. Landscape pages use all the
    // height that is left.
    figureHeight = std::min(figureHeight, (width - 140) * 1.15);
  }
  const QRectF figureBox(kMargin, y, width, figureHeight);
  DrawFigure(p, figureBox, layout);
  p.setPen(kInk);
  DrawParagraph(p, layout.caption, Sans(8.5), kMargin, figureBox.bottom() + 8, width);

  p.fillRect(QRectF(kMargin, footer, width, 0.6), kGrey);
  p.setPen(kGrey);
  p.setFont(Sans(7));
  p.drawText(
      QRectF(kMargin, footer + 4, width, 12), Qt::AlignLeft | Qt::AlignVCenter,
      QStringLiteral("Demonstration content: invented text and data, not for use in the field."));
  p.drawText(QRectF(kMargin, footer + 4, width, 12), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("https://geology.veltra.example.org/"));

  // Painted last to lie across everything, with a partly transparent pen so that the page stays
  // readable beneath it.
  if (layout.draft) {
    p.save();
    p.translate(page.width() / 2, page.height() / 2);
    p.rotate(-35);
    p.setPen(QColor(200, 40, 40, 90));
    p.setFont(Sans(110, true));
    p.drawText(QRectF(-400, -80, 800, 160), Qt::AlignCenter, QStringLiteral("DRAFT"));
    p.restore();
  }
}

}  // namespace

// Throws an Error if painting cannot start, so no partial document is returned.
QByteArray MakePdf(const DocumentLayout& layout) {
  QByteArray bytes;
  {
    // The inner block matters: leaving it destroys the painter first, then the writer and the
    // buffer, which finishes the PDF before the bytes are read below.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setTitle(layout.series + QStringLiteral(": ") + layout.title);
    writer.setCreator(QStringLiteral("TesselCD demo content"));
    // Zero margins put the origin at the paper's corner, so the masthead can reach the edges;
    // DrawPage keeps its own margin for text.
    writer.setPageLayout(QPageLayout(
        QPageSize(QPageSize::A4), layout.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0)));
    QPainter painter(&writer);
    if (!painter.isActive()) throw Error("cannot paint on the PDF writer");
    painter.setRenderHint(QPainter::Antialiasing);
    // Asked for at 72, the same resolution as the writer, so that the page size is in the units
    // DrawPage draws in.
    const QRect page = writer.pageLayout().fullRectPixels(72);
    DrawPage(painter, QSizeF(page.size()), layout);
  }
  return MakePdfRepeatable(bytes);
}

}  // namespace demo
