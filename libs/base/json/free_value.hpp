#pragma once
// A JSON value that a record keeps unchanged (a smart filter's command
// parameters, for example). Opaque here so that record headers need no JSON
// library; code that includes nlohmann reaches the value through
// free_value_json.hpp. Copies share the immutable value.

#include <memory>

namespace marblewick_base::json {

class FreeValue {
 public:
  struct Impl;

  FreeValue();  // null
  explicit FreeValue(std::shared_ptr<const Impl> impl);

  const Impl& impl() const { return *impl_; }

  // Equal JSON values (numbers compare by value, objects by keys and values).
  friend bool operator==(const FreeValue& a, const FreeValue& b);

 private:
  std::shared_ptr<const Impl> impl_;
};

}  // namespace marblewick_base::json
