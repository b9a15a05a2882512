#pragma once
// The AF document model: spreads of layer nodes, every geometry already in
// document coordinates.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "libs/affinity/model/geometry.hpp"
#include "libs/affinity/paint.hpp"
#include "libs/affinity/raster.hpp"
#include "libs/affinity/stream.hpp"

namespace marblewick_affinity::model {

using paint::Paint;
using paint::Stroke;
using raster::RasterImage;

struct TextRun {
  std::optional<double> leading;  // line spacing in document units
  std::string text;  // UTF-8, without U+0000 and U+FFFC
  std::string postscript;
  std::string family;
  Paint fill;  // Empty when the run has none
  std::int64_t weight = 400;
  double size = 0;
  double tracking = 0;  // a fraction of the size
  bool italic = false;
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

struct Kind {
  struct Scope {
    friend bool operator==(const Scope&, const Scope&) = default;
  };
  struct Group {
    friend bool operator==(const Group&, const Group&) = default;
  };
  struct Area {
    std::vector<Paint> fills;  // zero or one
    Rect bounds;
    friend bool operator==(const Area&, const Area&) = default;
  };
  struct Shape {
    Path path;
    std::vector<Paint> fills;  // zero or one
    std::vector<Stroke> strokes;  // zero or one
    bool holes = false;
    friend bool operator==(const Shape&, const Shape&) = default;
  };
  struct Text {
    bool framed = false;  // false for artistic text
    Rect frame;  // in the object's own coordinates
    std::vector<TextRun> runs;
    Point anchor;  // in the object's own coordinates
    Affine transform;  // object to document
    std::uint8_t alignment = 0;  // 0 left, 1 centre, 2 right, 3 the fourth
    friend bool operator==(const Text&, const Text&) = default;
  };
  struct Image {
    enum class Form : std::uint8_t { Decoded, Encoded };
    RasterImage image;
    Form form = Form::Decoded;
    friend bool operator==(const Image&, const Image&) = default;
  };
  struct Empty {
    friend bool operator==(const Empty&, const Empty&) = default;
  };

  std::variant<Scope, Group, Area, Shape, Text, Image, Empty> value;
  friend bool operator==(const Kind&, const Kind&) = default;
};

struct Node {
  std::string name;
  stream::Tag class_tag = 0;
  bool visible = true;
  bool locked = false;
  double opacity = 1;
  std::uint8_t blend = 0;  // the blend code
  std::optional<RasterImage> mask;
  std::optional<Path> clip;
  Kind kind;
  std::vector<Node> children;
};

struct Spread {
  std::vector<Rect> pages;
  std::vector<Node> nodes;
  Rect bounds;
  bool transparent = false;
};

struct Document {
  std::vector<Spread> spreads;
  std::vector<std::string> warnings;
  std::optional<std::string> generator;
  double dpi = 72;
};

}  // namespace marblewick_affinity::model
