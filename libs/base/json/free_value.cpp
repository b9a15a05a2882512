#include "libs/base/json/free_value.hpp"

#include "libs/base/json/free_value_json.hpp"

#include <utility>

namespace marblewick_base::json {

namespace {
const std::shared_ptr<const FreeValue::Impl>& null_value() {
  static const auto value = std::make_shared<const FreeValue::Impl>();
  return value;
}
}  // namespace

FreeValue::FreeValue() : impl_(null_value()) {}

FreeValue::FreeValue(std::shared_ptr<const Impl> impl)
    : impl_(impl ? std::move(impl) : null_value()) {}

bool operator==(const FreeValue& a, const FreeValue& b) {
  return a.impl_ == b.impl_ || a.impl_->value == b.impl_->value;
}

FreeValue make_free_value(nlohmann::json value) {
  return FreeValue(std::make_shared<const FreeValue::Impl>(FreeValue::Impl{std::move(value)}));
}

const nlohmann::json& free_value_json(const FreeValue& v) { return v.impl().value; }

}  // namespace marblewick_base::json
