#include "libs/doc/adjust.hpp"

#include <algorithm>

namespace marblewick_doc::adjust {

LutTable::LutTable(std::vector<float> values)
    : values_(std::make_shared<const std::vector<float>>(std::move(values))) {}

std::span<const float> LutTable::values() const {
  if (!values_) return {};
  return {values_->data(), values_->size()};
}

// Always by content, even for one shared block: a NaN entry must keep a
// record unequal to itself, as for every other float field.
bool operator==(const LutTable& a, const LutTable& b) {
  return std::ranges::equal(a.values(), b.values());
}

}  // namespace marblewick_doc::adjust
