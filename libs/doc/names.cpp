#include "libs/doc/document.hpp"

#include "libs/doc/layer_walk.hpp"
#include "libs/doc/naming_language.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace marblewick_doc {
namespace {

constexpr std::string_view kLayerEnglish = "Layer";
constexpr std::string_view kLayerArabic = "طبقة";  // "layer"
constexpr std::string_view kCopy = " copy";

std::unordered_set<std::string> names_in(const std::vector<Layer>& layers) {
  std::unordered_set<std::string> names;
  layer_walk::preorder(layers, [&](const IndexPath&, const Layer& layer) {
    names.insert(layer.name);
    return false;
  });
  return names;
}

std::string numbered(std::string_view base, std::size_t n) {
  std::string name(base);
  name += ' ';
  name += std::to_string(n);
  return name;
}

bool all_ascii_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// The name with a trailing " copy" or " copy <digits>" taken off; the whole
// name when it has neither.
std::string_view copy_base(std::string_view name) {
  const std::size_t at = name.rfind(kCopy);
  if (at == std::string_view::npos) return name;
  const std::string_view rest = name.substr(at + kCopy.size());
  if (rest.empty() || (rest.front() == ' ' && all_ascii_digits(rest.substr(1)))) {
    return name.substr(0, at);
  }
  return name;
}

}  // namespace

std::string Document::next_layer_name(std::string_view base) const {
  const std::unordered_set<std::string> names = names_in(layers);
  const std::size_t tries = names.size() + 1;  // one more than the names that can block
  if (base == kLayerEnglish || base == kLayerArabic) {
    // English and Arabic share one numbering, so switching the naming
    // language never repeats a number.
    const std::string_view shown = layer_names::arabic().get() ? kLayerArabic : kLayerEnglish;
    for (std::size_t n = 1; n <= tries; ++n) {
      if (!names.contains(numbered(kLayerEnglish, n)) && !names.contains(numbered(kLayerArabic, n)))
        return numbered(shown, n);
    }
    return numbered(shown, tries);  // not reached: at most names.size() numbers are taken
  }
  for (std::size_t n = 1; n <= tries; ++n) {
    std::string candidate = numbered(base, n);
    if (!names.contains(candidate)) return candidate;
  }
  return numbered(base, tries);  // not reached, as above
}

std::string Document::copy_name(std::string_view name) const {
  const std::string base(copy_base(name));
  const std::unordered_set<std::string> names = names_in(layers);
  std::string first = base + std::string(kCopy);
  if (!names.contains(first)) return first;
  const std::size_t last = names.size() + 1;
  for (std::size_t n = 2; n <= last; ++n) {
    std::string candidate = numbered(first, n);
    if (!names.contains(candidate)) return candidate;
  }
  return numbered(first, last + 1);  // not reached: only names.size() names can block
}

}  // namespace marblewick_doc
