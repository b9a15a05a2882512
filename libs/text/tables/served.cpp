#include "libs/text/tables/served.hpp"

#include "libs/base/utf8.hpp"

#include <algorithm>
#include <mutex>

namespace marblewick_text::served {

namespace {

struct State {
  std::vector<std::string> families;
  std::vector<std::pair<std::string, std::string>> script_families;
  std::vector<std::string> requested;
  std::uint64_t generation = 0;
};

// A std::mutex has no poisoning: a holder that failed leaves the registry
// usable with whatever it holds.
struct Registry {
  std::mutex mutex;
  State state;
};

Registry& registry() {
  static Registry r;
  return r;
}

struct Range {
  char32_t lo, hi;
  std::string_view tag;
};

constexpr Range kRanges[] = {
    {0x0590, 0x05FF, "Hebr"},   {0xFB1D, 0xFB4F, "Hebr"},   {0x0600, 0x06FF, "Arab"},
    {0x0750, 0x077F, "Arab"},   {0x0870, 0x08FF, "Arab"},   {0xFB50, 0xFDFF, "Arab"},
    {0xFE70, 0xFEFF, "Arab"},   {0x1EE00, 0x1EEFF, "Arab"}, {0x0900, 0x097F, "Deva"},
    {0xA8E0, 0xA8FF, "Deva"},   {0x0E00, 0x0E7F, "Thai"},   {0x1780, 0x17FF, "Khmr"},
    {0x19E0, 0x19FF, "Khmr"},   {0x0E80, 0x0EFF, "Laoo"},   {0x1000, 0x109F, "Mymr"},
    {0xA9E0, 0xA9FF, "Mymr"},   {0xAA60, 0xAA7F, "Mymr"},
};

std::string_view cjk_tag(cjk::CjkScript s) {
  switch (s) {
    case cjk::CjkScript::Japanese: return "Jpan";
    case cjk::CjkScript::SimplifiedChinese: return "Hans";
    case cjk::CjkScript::TraditionalChinese: return "Hant";
    case cjk::CjkScript::Korean: return "Kore";
  }
  return "Hans";
}

}  // namespace

std::uint64_t generation() {
  std::lock_guard lock(registry().mutex);
  return registry().state.generation;
}

std::vector<std::string> families() {
  std::lock_guard lock(registry().mutex);
  return registry().state.families;
}

std::vector<std::string> requested() {
  std::lock_guard lock(registry().mutex);
  return registry().state.requested;
}

void request(std::string_view family) {
  std::lock_guard lock(registry().mutex);
  State& s = registry().state;
  if (std::find(s.families.begin(), s.families.end(), family) == s.families.end()) return;
  if (std::find(s.requested.begin(), s.requested.end(), family) != s.requested.end()) return;
  s.requested.emplace_back(family);
}

std::vector<std::string> script_fallback_families() {
  std::lock_guard lock(registry().mutex);
  std::vector<std::string> out;
  for (const auto& [tag, family] : registry().state.script_families) {
    if (std::find(out.begin(), out.end(), family) == out.end()) out.push_back(family);
  }
  return out;
}

void request_for_text(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  {
    std::lock_guard lock(registry().mutex);
    pairs = registry().state.script_families;
  }
  if (pairs.empty()) return;
  const cjk::ScriptOrder order = cjk::script_order(cjk::ui_locale());
  std::vector<std::string_view> met;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = marblewick_base::next_code_point_lossy(text, pos);
    const auto tag = script_of(c, order);
    if (!tag || std::find(met.begin(), met.end(), *tag) != met.end()) continue;
    met.push_back(*tag);
    const auto pair = std::find_if(pairs.begin(), pairs.end(),
                                   [&](const auto& p) { return p.first == *tag; });
    if (pair != pairs.end()) request(pair->second);
  }
}

std::optional<std::string_view> script_of(char32_t c, const cjk::ScriptOrder& order) {
  if (const auto cls = cjk::classify(c)) return cjk_tag(cjk::script_of_class(*cls, order));
  for (const Range& r : kRanges) {
    if (c >= r.lo && c <= r.hi) return r.tag;
  }
  return std::nullopt;
}

void supply(std::vector<std::string> new_families,
            std::vector<std::pair<std::string, std::string>> script_families) {
  std::lock_guard lock(registry().mutex);
  State& s = registry().state;
  for (auto& f : new_families) {
    if (std::find(s.families.begin(), s.families.end(), f) == s.families.end()) {
      s.families.push_back(std::move(f));
    }
  }
  for (auto& p : script_families) s.script_families.push_back(std::move(p));
  ++s.generation;
}

}  // namespace marblewick_text::served
