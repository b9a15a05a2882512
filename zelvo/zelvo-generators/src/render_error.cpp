#include "zelvo/zelvo-generators/src/render_error.hpp"

namespace zelvo_generators {

std::string RenderError::message() const {
  switch (kind_) {
    case Kind::InvalidParameters: return "Invalid generator parameters: " + detail_;
    case Kind::InvalidBounds: return "Invalid generator bounds: " + detail_;
    case Kind::Cancelled: return "Generator rendering cancelled";
    case Kind::Allocation: return "Not enough memory for generator tile";
  }
  return "Generator rendering failed";
}

}  // namespace zelvo_generators
