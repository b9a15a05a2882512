#pragma once
// Catching a panic in a test: a broken contract must stop with its fixed
// message, and tests compare that message exactly.
//
//   EXPECT_EQ(panic_message([&] { (void)narrow<std::uint8_t>(256); }),
//             "integer value does not fit the narrower type");
//   EXPECT_EQ(panic_message([&] { s.read_region(inside); }), std::nullopt);

#include <functional>
#include <optional>
#include <string>

#include "libs/base/panic.hpp"

namespace marblewick_testing {

// The Panic that calling `f` raises, or nothing when `f` returns. Any other
// exception passes through.
std::optional<marblewick_base::Panic> caught_panic(const std::function<void()>& f);

// The message of the Panic that calling `f` raises, or nothing when `f`
// returns.
std::optional<std::string> panic_message(const std::function<void()>& f);

}  // namespace marblewick_testing
