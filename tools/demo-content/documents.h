#pragma once
// The small PDF publications of the demo disc.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace demo {

enum class Figure {
  kGeologyMap,     // bedrock units, a fault, lakes
  kIceFlowMap,     // surficial units, drumlins, eskers, ice-flow arrows
  kSampleMap,      // till sample sites scaled by gold content
  kBedrockColumn,  // stratigraphic column of the bedrock
  kQuaternaryColumn,
  kCrossSection,  // folded and faulted strata under the land surface
};

// What one generated document holds and how its single page is laid out.
struct DocumentLayout {
  QString series;  // "Bulletin 15", "Open File 2001-03", ...
  QString title;
  QString authors;
  QString date;
  QString summary;  // empty for a figure sheet
  QString caption;
  Figure figure = Figure::kGeologyMap;
  std::uint32_t seed = 1;
  bool landscape = false;
  bool draft = false;
};

// One repeatable PDF (fixed creation date), A4.
QByteArray MakePdf(const DocumentLayout& layout);

}  // namespace demo
