#pragma once
// The nlohmann side of FreeValue, for .cpp files only.

#include "libs/base/json/free_value.hpp"

#include <nlohmann/json.hpp>

namespace marblewick_base::json {

struct FreeValue::Impl {
  nlohmann::json value;
};

FreeValue make_free_value(nlohmann::json value);
const nlohmann::json& free_value_json(const FreeValue& v);

}  // namespace marblewick_base::json
