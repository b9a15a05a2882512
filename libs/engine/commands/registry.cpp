#include "libs/engine/commands/registry.hpp"

#include <array>
#include <deque>
#include <mutex>

namespace marblewick_engine::commands {

namespace {

// Filled before main by the families' registrations; read-only after.
struct Families {
  std::array<std::span<const CommandSpec>, FAMILY_COUNT> rows{};
  std::array<bool, FAMILY_COUNT> registered{};
  std::vector<FamilyId> duplicates;
};

Families& families() {
  static Families table;
  return table;
}

std::size_t slot(FamilyId id) { return static_cast<std::size_t>(id) - 1; }

}  // namespace

namespace detail {

bool register_family(FamilyId family, std::span<const CommandSpec> rows) noexcept {
  Families& table = families();
  const std::size_t i = slot(family);
  if (i >= FAMILY_COUNT) return false;
  if (table.registered[i]) {
    table.duplicates.push_back(family);
    return false;
  }
  table.registered[i] = true;
  table.rows[i] = rows;
  return true;
}

std::vector<FamilyId> duplicate_registrations() { return families().duplicates; }

}  // namespace detail

std::span<const CommandSpec> family_rows(FamilyId family) {
  const std::size_t i = slot(family);
  return i < FAMILY_COUNT ? families().rows[i] : std::span<const CommandSpec>{};
}

std::vector<FamilyId> registered_families() {
  std::vector<FamilyId> out;
  for (const FamilyInfo& info : FAMILIES) {
    if (families().registered[slot(info.id)]) out.push_back(info.id);
  }
  return out;
}

std::vector<CommandSpec> build() {
  std::vector<CommandSpec> entries;
  const std::span<const CommandSpec> core = core_rows();
  const std::span<const CommandSpec> adjustments = adjustment_rows();
  entries.insert(entries.end(), core.begin(), core.end());
  entries.insert(entries.end(), adjustments.begin(), adjustments.end());
  for (const FamilyInfo& info : FAMILIES) {
    const std::span<const CommandSpec> rows = family_rows(info.id);
    entries.insert(entries.end(), rows.begin(), rows.end());
  }
  return entries;
}

Registry Registry::from(std::vector<CommandSpec> entries) {
  Registry r;
  r.entries = std::move(entries);
  r.index.reserve(r.entries.size());
  for (std::size_t i = 0; i < r.entries.size(); ++i) {
    r.index.try_emplace(r.entries[i].id, i);  // an earlier entry keeps its id
  }
  return r;
}

const CommandSpec* Registry::find(std::string_view id) const {
  if (index.empty()) return nullptr;
  const auto it = index.find(id);
  return it == index.end() ? nullptr : &entries[it->second];
}

namespace {
const Registry* replacement = nullptr;
}  // namespace

const Registry& registry() {
  if (replacement != nullptr) return *replacement;
  // A function-local static: the first caller builds, others wait.
  static const Registry table = Registry::from(build());
  return table;
}

ScopedRegistry::ScopedRegistry(std::vector<CommandSpec> entries)
    : table_(Registry::from(std::move(entries))), previous_(replacement) {
  replacement = &table_;
}

ScopedRegistry::~ScopedRegistry() { replacement = previous_; }

const CommandSpec* find(std::string_view id) { return registry().find(id); }

std::string_view intern(std::string text) {
  // Never freed: the views live as long as the table. A deque keeps every
  // string where it is as it grows.
  static std::mutex lock;
  static auto* texts = new std::deque<std::string>;
  std::lock_guard guard(lock);
  return texts->emplace_back(std::move(text));
}

}  // namespace marblewick_engine::commands
