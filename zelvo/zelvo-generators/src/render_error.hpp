#pragma once
// Why rendering a generator tile failed. The kinds come in this order, and
// message() is the text callers show (the compositor passes it on as is).

#include <cstdint>
#include <string>
#include <utility>

namespace zelvo_generators {

class RenderError {
 public:
  enum class Kind : std::uint8_t { InvalidParameters, InvalidBounds, Cancelled, Allocation };

  // `detail` is validate's message.
  static RenderError invalid_parameters(std::string detail) {
    return {Kind::InvalidParameters, std::move(detail)};
  }
  // `detail` says what is wrong with the canvas or the tile.
  static RenderError invalid_bounds(std::string detail) {
    return {Kind::InvalidBounds, std::move(detail)};
  }
  // The cancel flag was set while the tile rendered.
  static RenderError cancelled() { return {Kind::Cancelled, {}}; }
  // The tile's memory could not be had.
  static RenderError allocation() { return {Kind::Allocation, {}}; }

  Kind kind() const { return kind_; }
  // The detail text of the two invalid kinds; empty for the others.
  const std::string& detail() const { return detail_; }

  // "Invalid generator parameters: {}", "Invalid generator bounds: {}",
  // "Generator rendering cancelled", "Not enough memory for generator tile".
  std::string message() const;

  friend bool operator==(const RenderError&, const RenderError&) = default;

 private:
  RenderError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

  Kind kind_;
  std::string detail_;
};

}  // namespace zelvo_generators
