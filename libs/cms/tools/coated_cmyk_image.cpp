// Writes the coated CMYK built-in's ICC image as a C++ source file, so that
// the engine carries it ready-made instead of synthesising it in every
// process. Built from the engine's own objects with no stored image
// (no_stored_coated_cmyk.cpp), so the image is exactly what the fallback
// synthesis makes; the output depends on nothing but that image.
//
//   marblewick_cms_coated_cmyk_image <output.cpp>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ios>
#include <span>
#include <string>

#include <fmt/format.h>

#include "libs/cms/builtin.hpp"

namespace {

std::string source_text(std::span<const std::uint8_t> image) {
  std::string out =
      "// The coated CMYK built-in's ICC image, written at build time by\n"
      "// libs/cms/tools/coated_cmyk_image.cpp. Do not edit.\n"
      "\n"
      "#include <cstdint>\n"
      "#include <span>\n"
      "\n"
      "#include \"libs/cms/builtin/build.hpp\"\n"
      "\n"
      "namespace marblewick_cms::builtin {\n"
      "namespace {\n"
      "\n";
  out += fmt::format("constexpr std::uint8_t kImage[{}] = {{", image.size());
  for (std::size_t i = 0; i < image.size(); ++i) {
    out += i % 16 == 0 ? "\n   " : "";
    out += fmt::format(" {},", image[i]);
  }
  out +=
      "\n};\n"
      "\n"
      "}  // namespace\n"
      "\n"
      "std::span<const std::uint8_t> stored_coated_cmyk() { return kImage; }\n"
      "\n"
      "}  // namespace marblewick_cms::builtin\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.cpp>\n", argc > 0 ? argv[0] : "coated_cmyk_image");
    return 2;
  }
  using marblewick_cms::builtin::Builtin;
  const auto& bytes = Builtin::profile(Builtin::CoatedCmyk).bytes;
  if (!bytes || bytes->empty()) {
    std::fprintf(stderr, "the coated CMYK profile has no image\n");
    return 1;
  }
  const std::string text = source_text(*bytes);
  // Written beside the target and renamed over it, so that an interrupted
  // run leaves no half-written source for the next build to compile.
  const std::string partial = std::string(argv[1]) + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.good()) {
      std::fprintf(stderr, "cannot write %s\n", partial.c_str());
      return 1;
    }
  }
  if (std::rename(partial.c_str(), argv[1]) != 0) {
    std::fprintf(stderr, "cannot rename %s to %s\n", partial.c_str(), argv[1]);
    return 1;
  }
  return 0;
}
