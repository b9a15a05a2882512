#pragma once
// Fonts supplied on demand: the process-wide meeting point between what
// needs such families (layout, the font database, the type tool) and a
// supplier that could make them available. No supplier exists in this
// program: the registry starts empty, its requests change nothing, and its
// generation stays 0 unless a supplier registers families.

#include "libs/text/tables/cjk.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marblewick_text::served {

std::uint64_t generation();
// The families that can be supplied, in registration order.
std::vector<std::string> families();
// Queues `family` once when the catalogue lists exactly that name.
void request(std::string_view family);
// The distinct families of the script table, in order of first appearance.
std::vector<std::string> script_fallback_families();
// Requests the family the script table names for each script met in `text`
// (each script once, the first pair of a tag counts).
void request_for_text(std::string_view text);
// The script tag ("Jpan", "Hans", "Hant", "Kore", "Hebr", "Arab", "Deva",
// "Thai", "Khmr", "Laoo", "Mymr") of `c`; Han characters take the first
// script of `order`.
std::optional<std::string_view> script_of(char32_t c, const cjk::ScriptOrder& order);

// The families requested so far, in request order.
std::vector<std::string> requested();

// The supplier's side: adds families and (script tag, family) pairs to the
// catalogue and moves the generation.
void supply(std::vector<std::string> families,
            std::vector<std::pair<std::string, std::string>> script_families);

}  // namespace marblewick_text::served
