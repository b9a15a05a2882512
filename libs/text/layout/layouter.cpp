#include "libs/text/layout/layouter.hpp"

#include "libs/text/optical/cache.hpp"

namespace marblewick_text::layout {

// The paragraph facility's reusable contexts and the optical-kerning cache.
struct Layouter::Contexts {
  optical::Cache optical;
};

Layouter::Layouter() : contexts_(std::make_unique<Contexts>()) {}
Layouter::Layouter(Layouter&&) noexcept = default;
Layouter& Layouter::operator=(Layouter&&) noexcept = default;
Layouter::~Layouter() = default;

Layouter Layouter::new_() { return Layouter(); }

}  // namespace marblewick_text::layout
