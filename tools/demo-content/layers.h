#pragma once
// The demo disc's GIS layers: points, lines and polygons in a projected system.

#include <QString>

namespace demo {

// Writes Bedrock/GIS/{geology,faults,sample_sites}.* under the disc root.
void WriteLayers(const QString& discRoot);

}  // namespace demo
