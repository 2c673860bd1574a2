// make_layers FOLDER: the sample layers (points, lines, polygons, a
// 200,000-vertex outline, one with markup in its table) and the damaged kinds, for a look in a GIS program.
// make_layers --fuzz-seeds FOLDER: the seeds of the layer fuzz target
// (tests/data/fuzz-seeds/layers).

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "layer_maker.h"

namespace {

// A file that does not exist reads as empty, so a layer without a .cpg or .prj can still be
// packed: its .cpg length is then 0, or nothing follows the last file.
std::string Opt(const std::string& path) {
  return std::filesystem::exists(path) ? layermaker::ReadBytes(path) : std::string();
}

void Seed(const std::string& base, const std::string& out) {
  layermaker::WriteBytes(out, layermaker::PackForFuzz(Opt(base + ".shp"), Opt(base + ".shx"),
                                                      Opt(base + ".dbf"), Opt(base + ".cpg"),
                                                      Opt(base + ".prj")));
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const bool seeds = argc == 3 && std::string_view(argv[1]) == "--fuzz-seeds";
  if (argc != 2 && !seeds) {
    std::fputs("usage: make_layers FOLDER | make_layers --fuzz-seeds FOLDER\n", stderr);
    return 2;
  }
  // The folder is the last argument in both forms: argv[1] alone, argv[2] after the flag.
  const std::string folder = argv[argc - 1];
  // In a seed run the loose layer files go to a temporary folder, so that FOLDER receives only the
  // packed .bin files.
  const std::string work = seeds ? (fs::temp_directory_path() / "make_layers_seeds").string() : folder;
  // This must come before any writing, since WriteDamaged expects its caller to have made the
  // folder.
  fs::create_directories(work);
  fs::create_directories(folder);
  struct Named {
    const char* name;
    layermaker::LayerContent content;
  };
  layermaker::LayerContent markup = layermaker::SamplePoints();
  markup.rows[0][1] = "<script>alert(1)</script><b>bold</b>";
  // A seed run takes 200 outline vertices, not 200,000, which keeps outline.bin small.
  Named samples[] = {{"markup", markup},
                     {"sample_sites", layermaker::SamplePoints()},
                     {"faults", layermaker::SampleLines()},
                     {"geology", layermaker::SamplePolygons()},
                     {"outline", layermaker::Outline(seeds ? 200 : 200000)}};
  std::vector<std::string> names;
  for (const Named& s : samples) {
    if (!layermaker::Write(work + "/" + s.name, s.content)) {
      std::fprintf(stderr, "make_layers: cannot write %s\n", s.name);
      return 1;
    }
    names.push_back(s.name);
  }
  // The damaged layers join the same list, so they are packed and printed like the samples.
  for (const std::string& name : layermaker::WriteDamaged(work)) names.push_back(name);
  if (seeds) {
    for (const std::string& name : names) Seed(work + "/" + name, folder + "/" + name + ".bin");
    // Seed reads its input from here, so the folder can go only once the loop has packed every
    // name.
    fs::remove_all(work);
  }
  // Names are printed without extension: in a seed run, FOLDER/faults stands for faults.bin.
  for (const std::string& name : names) std::printf("%s/%s\n", folder.c_str(), name.c_str());
  return 0;
}
