#pragma once
// One opened face: its metrics, character map and unhinted glyph outlines in
// font units at a variation instance. Built per (blob, face, coordinates)
// and read-only after; the font reader behind it stays in face.cpp.

#include "libs/text/fonts/blob.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace marblewick_text::fonts {

// What an outline is drawn into, in font units with y upwards.
class OutlineSink {
 public:
  virtual ~OutlineSink() = default;
  virtual void move_to(float x, float y) = 0;
  virtual void line_to(float x, float y) = 0;
  virtual void quad_to(float cx, float cy, float x, float y) = 0;
  virtual void curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) = 0;
  virtual void close() = 0;
};

// Hands outline operations to any pen with the same five members.
template <class Pen>
class PenOutline final : public OutlineSink {
 public:
  explicit PenOutline(Pen& pen) : pen_(pen) {}
  void move_to(float x, float y) override { pen_.move_to(x, y); }
  void line_to(float x, float y) override { pen_.line_to(x, y); }
  void quad_to(float cx, float cy, float x, float y) override { pen_.quad_to(cx, cy, x, y); }
  void curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) override {
    pen_.curve_to(c1x, c1y, c2x, c2y, x, y);
  }
  void close() override { pen_.close(); }

 private:
  Pen& pen_;
};

class Face {
 public:
  // None when the data holds no such face or it has no glyphs.
  static std::optional<Face> open(const FaceRef& ref, std::span<const std::int16_t> coords = {});
  Face(Face&&) noexcept;
  Face& operator=(Face&&) noexcept;
  ~Face();

  std::uint32_t units_per_em() const;
  std::uint32_t glyph_count() const;
  // The glyph the character map gives; none for unmapped characters.
  std::optional<std::uint32_t> glyph_of(char32_t c) const;
  // Every character the character map sends to a glyph other than 0, sorted.
  std::vector<char32_t> characters() const;
  // Horizontal advance in font units at the instance.
  float advance(std::uint32_t glyph) const;
  // Draws the outline unhinted; false for a glyph id past the font's glyphs.
  bool draw(std::uint32_t glyph, OutlineSink& sink) const;

 private:
  struct Impl;
  explicit Face(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace marblewick_text::fonts
