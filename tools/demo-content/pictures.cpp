/*
 * Paints the logo glyph, the about-box logo and the application icon, and provides the text, font
 * and colour helpers that the menu background also uses. Each picture function creates its own
 * image, paints it and ends the painter before returning it. The about logo and the icon share the
 * mosaic hexagon, whose tile brightness comes from a lattice hash, so repeated runs give the same
 * tiles. Text shadows are painted on a separate image, blurred there and then placed under the
 * sharp text.
 */
#include "pictures.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "noise.h"

namespace demo {

namespace {

const QColor kTeal(0, 173, 187);    // the menu's button strip
const QColor kFace(128, 255, 255);  // the menu's button faces
const QColor kDeepTeal(0, 96, 110);

// Top to bottom: water and sky, then the rock beneath.
const std::array<QColor, 6> kBands = {QColor(150, 238, 240), QColor(0, 173, 187),
                                      QColor(0, 116, 134),   QColor(236, 196, 112),
                                      QColor(206, 126, 72),  QColor(122, 78, 62)};

// Six colours leave five intervals: t = 0.5 gives position 2.5, halfway between entries 2 and 3.
// At t = 1 the index is held at 4 with fraction 1, which yields the last colour without reading
// past the array.
QColor BandColour(double t) {
  const double pos = std::clamp(t, 0.0, 1.0) * (kBands.size() - 1);
  const auto index = std::min(static_cast<std::size_t>(pos), kBands.size() - 2);
  return Mix(kBands[index], kBands[index + 1], pos - static_cast<double>(index));
}

// Factors above 1 brighten, so each channel is clamped; alpha is kept.
QColor Scale(const QColor& c, double factor) {
  return QColor(std::clamp(static_cast<int>(c.red() * factor), 0, 255),
                std::clamp(static_cast<int>(c.green() * factor), 0, 255),
                std::clamp(static_cast<int>(c.blue() * factor), 0, 255), c.alpha());
}

// Three box blurs approximate a Gaussian; works on premultiplied pixels.
void BoxBlur(QImage& image, int radius) {
  // A radius below 1 leaves the image as it is.
  if (radius < 1) return;
  const int w = image.width();
  const int h = image.height();
  std::vector<std::array<int, 4>> line;
  for (int pass = 0; pass < 3; ++pass) {
    // Columns are blurred first, then rows. Each line is copied to a buffer before it is
    // overwritten, so the window never reads values already blurred in this step.
    for (int horizontal = 0; horizontal < 2; ++horizontal) {
      const int length = horizontal ? w : h;
      const int count = horizontal ? h : w;
      line.assign(static_cast<std::size_t>(length), {});
      for (int k = 0; k < count; ++k) {
        auto pixel = [&](int i) -> QRgb& {
          const int x = horizontal ? i : k;
          const int y = horizontal ? k : i;
          return reinterpret_cast<QRgb*>(image.scanLine(y))[x];
        };
        for (int i = 0; i < length; ++i) {
          const QRgb p = pixel(i);
          line[static_cast<std::size_t>(i)] = {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
        }
        std::array<int, 4> sum{};
        // Fills the window for pixel 0. Positions outside the line repeat the edge pixel.
        for (int i = -radius; i <= radius; ++i) {
          const auto& p = line[static_cast<std::size_t>(std::clamp(i, 0, length - 1))];
          for (int c = 0; c < 4; ++c)
            sum[static_cast<std::size_t>(c)] += p[static_cast<std::size_t>(c)];
        }
        const int span = 2 * radius + 1;
        // The sum slides instead of being rebuilt, so the cost does not grow with the radius. With
        // radius 2, after pixel 0 is written, position -2 (clamped to 0) leaves and position 3
        // enters. All channels get the same integer division, so colour never exceeds alpha, as
        // premultiplied pixels require.
        for (int i = 0; i < length; ++i) {
          pixel(i) = qRgba(sum[0] / span, sum[1] / span, sum[2] / span, sum[3] / span);
          const auto& out = line[static_cast<std::size_t>(std::clamp(i - radius, 0, length - 1))];
          const auto& in =
              line[static_cast<std::size_t>(std::clamp(i + radius + 1, 0, length - 1))];
          for (int c = 0; c < 4; ++c) {
            sum[static_cast<std::size_t>(c)] +=
                in[static_cast<std::size_t>(c)] - out[static_cast<std::size_t>(c)];
          }
        }
      }
    }
  }
}

// A stylised hill cut open to show its strata, filling `box`.
void DrawStrataMark(QPainter& painter, const QRectF& box) {
  const QPointF top(box.center().x(), box.top());
  QPainterPath hill;
  hill.moveTo(box.bottomLeft());
  hill.lineTo(top);
  hill.lineTo(box.bottomRight());
  hill.closeSubpath();
  painter.save();
  // The bands are drawn across the whole box; this clip cuts them to the hill's outline.
  painter.setClipPath(hill);
  painter.fillRect(box, Qt::white);
  const double h = box.height();
  // Bands tilt up to the right, the way the strata dip on the disc's cover.
  const std::array<QColor, 3> colours = {kFace, QColor(255, 214, 120), QColor(214, 128, 80)};
  // Each band reaches the bottom of the box and the next one covers its lower part, so the drawing
  // order matters. Their middles start at 0.38, 0.60 and 0.82 of the height; the white fill stays
  // visible above the first.
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const double y0 = box.top() + h * (0.38 + 0.22 * static_cast<double>(i));
    QPolygonF band;
    band << QPointF(box.left(), y0 + h * 0.08) << QPointF(box.right(), y0 - h * 0.08)
         << QPointF(box.right(), box.bottom() + 1) << QPointF(box.left(), box.bottom() + 1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours[i]);
    painter.drawPolygon(band);
  }
  painter.restore();
}

// The largest pixel size up to the font's own at which `text` fits `width`.
QFont FitFont(QFont font, const QString& text, double width) {
  // Stops at 6 pixels even if the text is still too wide. The font must have a pixel size: one set
  // in points reports -1 and would not be shrunk.
  while (font.pixelSize() > 6 && QFontMetricsF(font).horizontalAdvance(text) > width) {
    font.setPixelSize(font.pixelSize() - 1);
  }
  return font;
}

}  // namespace

// t is not clamped: 0 gives a, 1 gives b, and values outside that range extrapolate. Alpha is
// mixed too.
QColor Mix(const QColor& a, const QColor& b, double t) {
  const auto lerp = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return QColor(lerp(a.red(), b.red()), lerp(a.green(), b.green()), lerp(a.blue(), b.blue()),
                lerp(a.alpha(), b.alpha()));
}

QFont MakeFont(const QString& family, double pixelSize, int weight, bool italic) {
  QFont font(family);
  // Qt takes whole pixel sizes, so 9.5 becomes 10.
  font.setPixelSize(static_cast<int>(std::lround(pixelSize)));
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setItalic(italic);
  font.setStyleHint(family.contains(QLatin1String("Serif")) ? QFont::Serif : QFont::SansSerif);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// Leaves its font and pen set on the painter.
void DrawShadowedText(QPainter& painter, const QString& text, const QFont& font, double centreX,
                      double baseline, const QColor& colour, double shadowBlur) {
  const QFontMetricsF metrics(font);
  const double width = metrics.horizontalAdvance(text);
  const double x = centreX - width / 2;
  // Three box passes can spread the shadow by three radii, so a blur of 3 gets a margin of 9 + 2
  // pixels on each side.
  const int pad = static_cast<int>(std::ceil(shadowBlur * 3)) + 2;
  QImage shadow(static_cast<int>(width) + 2 * pad, static_cast<int>(metrics.height()) + 2 * pad,
                QImage::Format_ARGB32_Premultiplied);
  shadow.fill(Qt::transparent);
  {
    // The inner scope ends this painter before the blur changes the same image's pixels.
    QPainter sp(&shadow);
    sp.setRenderHint(QPainter::Antialiasing);
    sp.setFont(font);
    sp.setPen(QColor(0, 0, 0, 200));
    sp.drawText(QPointF(pad, pad + metrics.ascent()), text);
  }
  BoxBlur(shadow, static_cast<int>(std::lround(shadowBlur)));
  // Takes back the margin and ascent used inside the shadow image, leaving the shadow 1 pixel
  // right of and 2 below the text.
  painter.drawImage(QPointF(x - pad + 1, baseline - metrics.ascent() - pad + 2), shadow);
  painter.setFont(font);
  painter.setPen(colour);
  painter.drawText(QPointF(x, baseline), text);
}

// Walks a lattice of 60-degree cells, splits each into two triangles and keeps those inside the
// hexagon, which makes 6 * divisions * divisions tiles. The divisions must be at least 1.
void DrawMosaicHexagon(QPainter& painter, QPointF centre, double radius, int divisions,
                       double gap) {
  const double s = radius / divisions;
  const double rowHeight = s * std::sqrt(3.0) / 2;
  const QPointF e1(s, 0);
  const QPointF e2(s / 2, rowHeight);
  const double inradius = s / (2 * std::sqrt(3.0));
  // Pulls each edge in by half the gap. Radius 41 with 3 divisions has an inradius of about 3.94,
  // so a gap of 1.5 scales tiles by 0.81. The lower bound keeps a wide gap from turning tiles
  // inside out.
  const double shrink = std::max(0.0, (inradius - gap / 2) / inradius);
  const auto lattice = [&](double i, double j) { return centre + i * e1 + j * e2; };

  painter.save();
  painter.setPen(Qt::NoPen);
  const int n = divisions;
  for (int j = -n; j < n; ++j) {
    // The range is wider than the hexagon; the centroid test below drops the surplus.
    for (int i = -2 * n; i < 2 * n; ++i) {
      for (int up = 0; up < 2; ++up) {
        std::array<QPointF, 3> corners;
        double ai = 0;  // centroid in lattice coordinates
        double aj = 0;
        if (up != 0) {
          corners = {lattice(i, j), lattice(i + 1, j), lattice(i, j + 1)};
          ai = i + 1.0 / 3;
          aj = j + 1.0 / 3;
        } else {
          corners = {lattice(i + 1, j), lattice(i + 1, j + 1), lattice(i, j + 1)};
          ai = i + 2.0 / 3;
          aj = j + 2.0 / 3;
        }
        // In lattice coordinates the hexagon is bounded by these three conditions. Centroids lie
        // at thirds, so none falls on a border and rounding cannot decide a tile.
        if (std::abs(ai) > n || std::abs(aj) > n || std::abs(ai + aj) > n) continue;
        const QPointF c = (corners[0] + corners[1] + corners[2]) / 3;
        QPolygonF tile;
        for (const QPointF& corner : corners) tile << c + (corner - c) * shrink;
        // Counted from the hexagon's top edge. Both triangles of a cell have their centroid within
        // the same row, so they share a band.
        const double row =
            std::floor((c.y() - centre.y() + radius * std::sqrt(3.0) / 2) / rowHeight);
        // Using j * 2 + up gives the two triangles of a cell different hash inputs.
        const double jitter = 0.9 + 0.2 * Hash01(i, j * 2 + up, 77);
        painter.setBrush(Scale(BandColour((row + 0.5) / (2 * n)), jitter));
        painter.drawPolygon(tile);
      }
    }
  }
  painter.restore();
}

QImage DrawLogoGlyph() {
  QImage image(101, 48, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient plate(0, 0, 0, 48);
  plate.setColorAt(0, QColor(0, 150, 164));
  plate.setColorAt(1, kDeepTeal);
  p.fillRect(image.rect(), plate);
  p.setPen(QPen(kFace, 1));
  p.setBrush(Qt::NoBrush);
  // The half-pixel offset centres the 1-pixel pen on whole pixels, which keeps the frame sharp.
  p.drawRect(QRectF(0.5, 0.5, 100, 47));

  DrawStrataMark(p, QRectF(5, 9, 29, 28));

  const QString name = QStringLiteral("VELTRA");
  p.setPen(Qt::white);
  // Fitting to 58 leaves 4 pixels to spare in the 62-pixel box.
  p.setFont(FitFont(MakeFont(QStringLiteral("DejaVu Sans"), 17, QFont::Bold), name, 58));
  p.drawText(QRectF(37, 6, 62, 22), Qt::AlignCenter, name);
  p.fillRect(QRectF(41, 28, 54, 1), kFace);
  QFont small = MakeFont(QStringLiteral("DejaVu Sans"), 7, QFont::Bold);
  small.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
  p.setFont(small);
  p.setPen(kFace);
  p.drawText(QRectF(38, 30, 60, 9), Qt::AlignHCenter | Qt::AlignVCenter,
             QStringLiteral("GEOLOGICAL"));
  p.drawText(QRectF(38, 38, 60, 9), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("SURVEY"));
  p.end();
  return image;
}

QImage DrawAboutLogo() {
  QImage image(230, 122, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient paper(0, 0, 0, 122);
  paper.setColorAt(0, QColor(255, 255, 255));
  paper.setColorAt(1, QColor(226, 246, 247));
  p.fillRect(image.rect(), paper);
  p.fillRect(QRectF(0, 116, 230, 6), kTeal);

  DrawMosaicHexagon(p, QPointF(50, 58), 41, 3, 1.5);

  const double left = 99;
  // The whole word is fitted to 125 pixels, so the two differently coloured parts drawn below
  // share one size.
  const QFont name = FitFont(MakeFont(QStringLiteral("DejaVu Sans"), 27, QFont::Bold),
                             QStringLiteral("TesselCD"), 230 - left - 6);
  p.setFont(name);
  const QFontMetricsF metrics(name);
  p.setPen(kDeepTeal);
  p.drawText(QPointF(left, 62), QStringLiteral("Tessel"));
  p.setPen(kTeal);
  // Starts where the first part's advance ends, so the parts read as one word.
  p.drawText(QPointF(left + metrics.horizontalAdvance(QStringLiteral("Tessel")), 62),
             QStringLiteral("CD"));
  QFont tag = MakeFont(QStringLiteral("DejaVu Sans"), 9.5, QFont::Bold);
  tag.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  p.setFont(tag);
  p.setPen(QColor(90, 110, 115));
  p.drawText(QPointF(left + 2, 80), QStringLiteral("DATA DISC MENU"));
  p.end();
  return image;
}

QImage DrawAppIcon(int side) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The margin is at least half a pixel: side 16 gives radius 7.5, side 256 gives 124.
  const double radius = side * 0.5 - std::max(0.5, side / 64.0);
  const QPointF centre(side / 2.0, side / 2.0);
  // A hexagon of this radius is only 0.87 * side tall, so it sits centred.
  const int divisions = side >= 128 ? 4 : (side >= 32 ? 2 : 1);
  // Small icons get fewer tiles and no gap, since detail would blur away: side 16 has 6 tiles, 48
  // has 24 and 256 has 96.
  const double gap = side >= 128 ? side / 90.0 : (side >= 32 ? 1.0 : 0.0);
  DrawMosaicHexagon(p, centre, radius, divisions, gap);
  p.end();
  // Painting used premultiplied pixels; callers get straight alpha.
  return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace demo
