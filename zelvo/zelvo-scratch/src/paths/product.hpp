#pragma once
// The product name that scratch folders carry ("Zelvo Vurer Scratch"). Set
// once per process; "Zelvo" until then.

#include <expected>
#include <string>
#include <string_view>

#include "zelvo/zelvo-scratch/src/error.hpp"

namespace zelvo_scratch::paths {

inline constexpr std::string_view kDefaultProduct = "Zelvo";

// Stores `name` as passed (surrounding spaces included). Fails with
// Unavailable "invalid scratch product name" when it is only white space or
// holds a control character or one of < > : " / \ | ? *, and with
// "scratch product name was already configured" when another name is stored.
// Setting the stored name again succeeds.
std::expected<void, Error> set_product_name(std::string_view name);

// The stored name, or "Zelvo".
std::string product_name();

// "{product} Scratch": the named scratch folder.
std::string named_folder_name();

}  // namespace zelvo_scratch::paths
