#pragma once
// The process-wide command table: the core rows, the adjustment pairs, then
// every family's rows in family order, built once by the first caller and
// read without locking afterwards. Nothing sorts or filters it: table order
// is the order of "command.list" and of every walk over the entries.

#include "libs/engine/commands/families.hpp"
#include "libs/engine/commands/row.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace marblewick_engine::commands {

struct Registry {
  std::vector<CommandSpec> entries;
  // Id to position. A later entry with a taken id stays in `entries` but is
  // never found.
  std::unordered_map<std::string_view, std::size_t> index;

  // The table over `entries`, in their order.
  static Registry from(std::vector<CommandSpec> entries);
  // The entry whose id equals `id` byte for byte, or null.
  const CommandSpec* find(std::string_view id) const;
};

// Builds the table on the first call; other callers wait for it.
const Registry& registry();

// Every entry in table order. Only `registry` calls it.
std::vector<CommandSpec> build();

// registry().find(id).
const CommandSpec* find(std::string_view id);

// The rows that precede the families: the core table, then the adjustment
// pairs (their owners' files define them).
std::span<const CommandSpec> core_rows();
std::span<const CommandSpec> adjustment_rows();

// A family's rows as registered; empty when the family is not linked in.
std::span<const CommandSpec> family_rows(FamilyId family);

// The families that registered rows, in family order.
std::vector<FamilyId> registered_families();

// Replaces the table for the life of the guard: engine tests dispatch
// through rows of their own. Not for use while other threads read the
// table.
class ScopedRegistry {
 public:
  explicit ScopedRegistry(std::vector<CommandSpec> entries);
  ScopedRegistry(const ScopedRegistry&) = delete;
  ScopedRegistry& operator=(const ScopedRegistry&) = delete;
  ~ScopedRegistry();

 private:
  Registry table_;
  const Registry* previous_;
};

namespace detail {
// Called once per family from its specs.cpp, before main runs. A second
// registration of the same family is kept aside and reported by
// `duplicate_registrations`.
bool register_family(FamilyId family, std::span<const CommandSpec> rows) noexcept;
std::vector<FamilyId> duplicate_registrations();
}  // namespace detail

}  // namespace marblewick_engine::commands

// In a family's specs.cpp, at namespace scope:
//   MW_REGISTER_FAMILY(FamilyId::layer_style, ROWS);
// The engine is linked whole, so the registration runs even though nothing
// names it.
#define MW_REGISTER_FAMILY(family, rows)                                          \
  [[maybe_unused]] static const bool mw_family_registered_ =                      \
      ::marblewick_engine::commands::detail::register_family(                     \
          ::marblewick_engine::commands::family, std::span<const ::marblewick_engine::commands::CommandSpec>(rows))
