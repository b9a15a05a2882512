#include "zelvo/zelvo-scratch/src/paths/product.hpp"

#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "zelvo/zelvo-scratch/src/utf8.hpp"

namespace zelvo_scratch::paths {
namespace {

struct Product {
  std::mutex lock;
  std::optional<std::string> name;
};

Product& product() {
  static Product value;
  return value;
}

bool white_space(char32_t c) {
  // Unicode White_Space.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

bool forbidden(char32_t c) {
  if (c <= 31 || (c >= 127 && c <= 159)) return true;
  switch (c) {
    case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*':
      return true;
    default:
      return false;
  }
}

bool valid_name(std::string_view name) {
  bool any = false;
  std::size_t pos = 0;
  while (pos < name.size()) {
    const auto c = utf8::next(name, pos);
    if (!c || forbidden(*c)) return false;
    if (!white_space(*c)) any = true;
  }
  return any;
}

}  // namespace

std::expected<void, Error> set_product_name(std::string_view name) {
  if (!valid_name(name)) return std::unexpected(Error::unavailable("invalid scratch product name"));
  Product& p = product();
  std::lock_guard guard(p.lock);
  if (!p.name) {
    p.name = std::string(name);
    return {};
  }
  if (*p.name == name) return {};
  return std::unexpected(Error::unavailable("scratch product name was already configured"));
}

std::string product_name() {
  Product& p = product();
  std::lock_guard guard(p.lock);
  return p.name ? *p.name : std::string(kDefaultProduct);
}

std::string named_folder_name() { return fmt::format("{} Scratch", product_name()); }

}  // namespace zelvo_scratch::paths
