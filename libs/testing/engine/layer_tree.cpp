#include "libs/testing/engine/layer_tree.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

namespace marblewick_testing::engine {

namespace {

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_doc::Group;
using marblewick_doc::Layer;

struct Parser {
  std::string_view text;
  std::size_t pos = 0;

  void skip_space() {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  }
  bool at(char c) {
    skip_space();
    return pos < text.size() && text[pos] == c;
  }
  std::string word() {
    skip_space();
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] != '[' && text[pos] != '{' && text[pos] != '}' &&
           !std::isspace(static_cast<unsigned char>(text[pos]))) {
      ++pos;
    }
    if (pos == start) throw std::invalid_argument("a layer name is missing");
    return std::string(text.substr(start, pos - start));
  }
  std::vector<std::string> flags() {
    std::vector<std::string> out;
    if (pos >= text.size() || text[pos] != '[') return out;
    const std::size_t close = text.find(']', pos);
    if (close == std::string_view::npos) throw std::invalid_argument("an unclosed [");
    std::string_view inside = text.substr(pos + 1, close - pos - 1);
    pos = close + 1;
    while (!inside.empty()) {
      const std::size_t comma = inside.find(',');
      out.emplace_back(inside.substr(0, comma));
      inside = comma == std::string_view::npos ? std::string_view{} : inside.substr(comma + 1);
    }
    return out;
  }
  std::vector<Layer> list() {
    std::vector<Layer> layers;
    while (true) {
      skip_space();
      if (pos >= text.size() || text[pos] == '}') return layers;
      const std::string name = word();
      const std::vector<std::string> marks = flags();
      const bool background = std::find(marks.begin(), marks.end(), "bg") != marks.end();
      Layer layer = Layer::raster(name, PixelFormat{ColorMode::Rgb, SampleType::U8, !background});
      if (at('{')) {
        ++pos;
        layer.content = Group{.children = {}};
        std::get<Group>(layer.content).children = list();
        if (!at('}')) throw std::invalid_argument("an unclosed {");
        ++pos;
      }
      for (const std::string& flag : marks) {
        if (flag == "bg") {
          layer.locks.transparency = true;
          layer.locks.position = true;
        } else if (flag == "hidden") {
          layer.visible = false;
        } else if (flag == "clip") {
          layer.clipped = true;
        } else {
          throw std::invalid_argument("unknown flag " + flag);
        }
      }
      layers.push_back(std::move(layer));
    }
  }
};

}  // namespace

marblewick_doc::Document layer_tree(std::string_view tree) {
  marblewick_doc::Document doc =
      marblewick_doc::Document::new_("Untitled-1", 64, 64, ColorMode::Rgb, SampleType::U8);
  Parser parser{tree};
  try {
    doc.layers = parser.list();
    if (parser.pos < tree.size()) throw std::invalid_argument("an unmatched }");
  } catch (const std::invalid_argument& e) {
    ADD_FAILURE() << "layer tree \"" << tree << "\": " << e.what();
  }
  return doc;
}

marblewick_doc::LayerId id_of(const marblewick_doc::Document& doc, std::string_view name) {
  for (const auto& entry : doc.walk()) {
    if (entry.layer->name == name) return entry.layer->id;
  }
  ADD_FAILURE() << "no layer named " << name;
  return {};
}

}  // namespace marblewick_testing::engine
