/*
 * Fills the disc's Bedrock/GIS folder with three sample map layers from layermaker, one each of
 * polygons, lines and points, and throws at the first failure.
 */
#include "layers.h"

#include <QDir>
#include <stdexcept>

#include "layer_maker.h"

namespace demo {

void WriteLayers(const QString& discRoot) {
  const QString folder = discRoot + QStringLiteral("/Bedrock/GIS");
  // mkpath also succeeds when the folder already exists, so a repeated run passes here.
  if (!QDir().mkpath(folder)) throw std::runtime_error("cannot make " + folder.toStdString());
  const struct {
    const char* name;
    layermaker::LayerContent content;
  } layers[] = {{"geology", layermaker::SamplePolygons()},
                {"faults", layermaker::SampleLines()},
                {"sample_sites", layermaker::SamplePoints()}};
  for (const auto& layer : layers) {
    const std::string base = (folder + QLatin1Char('/') + QLatin1String(layer.name)).toStdString();
    if (!layermaker::Write(base, layer.content)) throw std::runtime_error("cannot write " + base);
  }
}

}  // namespace demo
