#pragma once
// The program's and the publisher's pictures, drawn with QPainter.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QString>

namespace demo {

// The publisher's mark for the logo button: 101 x 48, opaque.
QImage DrawLogoGlyph();
// The program's logo for the about box: 230 x 122, opaque.
QImage DrawAboutLogo();
// The application icon at side x side pixels, transparent around the mark.
QImage DrawAppIcon(int side);
// The menu background of the disc: 596 x 460, opaque.
QImage DrawHomeScene();

// The program's motif: a flat-topped hexagon tiled with triangles in
// horizontal bands of colour. `divisions` triangles per hexagon side.
void DrawMosaicHexagon(QPainter& painter, QPointF centre, double radius, int divisions, double gap);

// Text with a soft drop shadow, centred on centreX with its baseline at y.
void DrawShadowedText(QPainter& painter, const QString& text, const QFont& font, double centreX,
                      double baseline, const QColor& colour, double shadowBlur);

// Pick a system font by family, so a missing family falls back predictably.
QFont MakeFont(const QString& family, double pixelSize, int weight = QFont::Normal,
               bool italic = false);

QColor Mix(const QColor& a, const QColor& b, double t);

}  // namespace demo
