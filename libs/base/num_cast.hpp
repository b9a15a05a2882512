#pragma once
// Number conversions C++ leaves undefined or silently lossy.
//
// Float to integer: `static_cast<int>(x)` is undefined behaviour when x is NaN
// or when its truncation does not fit the integer type. The saturating casts
// here are defined for every input:
//   saturating_cast<Int>(x)   NaN -> 0, below range -> min, above -> max,
//                             otherwise truncated toward zero.
//   saturating_round<Int>(x)  the same after rounding half away from zero
//                             (0.5 -> 1, -0.5 -> -1, 127.5 -> 128).
// Both take float or double and give any integer type except bool.
//
// Integer narrowing:
//   checked_narrow<To>(from)  the value if it fits To exactly, else nothing.
//   narrow<To>(from)          the value; MW_PANIC if it does not fit (a
//                             caller's broken contract, not an input error).
//   saturating_narrow<To>(from)  the value clamped into To's range.
//
// 64-bit arithmetic on sizes and offsets read from files:
//   checked_add(a, b), checked_mul(a, b)   for std::uint64_t or std::int64_t
//                             (the first operand's type): the exact result,
//                             or nothing when it does not fit.
//   saturating_add(a, b), saturating_sub(a, b), saturating_mul(a, b)
//                             std::uint64_t figures that stop at the largest
//                             value and at 0.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <source_location>
#include <type_traits>
#include <utility>

#include "libs/base/panic.hpp"

namespace marblewick_base {

// Every integer type except bool (char types included: they are integers).
template <class T>
concept NonBoolIntegral = std::integral<T> && !std::same_as<std::remove_cv_t<T>, bool>;

namespace num_cast_detail {

// 2^digits(Int) as F: exact, since powers of two up to 2^64 are representable
// in float and double. It is one above Int's maximum.
template <class Int, class F>
constexpr F two_pow_digits() {
  F p = 1;
  for (int i = 0; i < std::numeric_limits<Int>::digits; ++i) p *= F(2);
  return p;
}

}  // namespace num_cast_detail

template <NonBoolIntegral Int, std::floating_point F>
[[nodiscard]] constexpr Int saturating_cast(F x) noexcept {
  using L = std::numeric_limits<Int>;
  constexpr F upper = num_cast_detail::two_pow_digits<Int, F>();  // max + 1
  if (x != x) return Int(0);                                       // NaN
  if constexpr (std::is_signed_v<Int>) {
    // min = -2^digits is exact in F; anything at or below it saturates
    // (values in (min - 1, min] also truncate to min).
    constexpr F lower = -upper;
    if (x <= lower) return L::min();
  } else {
    // (-1, 0] truncates to 0 as well, so everything at or below 0 is 0.
    if (x <= F(0)) return Int(0);
  }
  if (x >= upper) return L::max();
  // Here lower < x < upper, so the truncation lies in [min, max].
  return static_cast<Int>(x);
}

// Rounds half away from zero (std::round), then saturates.
template <NonBoolIntegral Int, std::floating_point F>
[[nodiscard]] inline Int saturating_round(F x) noexcept {
  return saturating_cast<Int>(std::round(x));
}

template <NonBoolIntegral To, NonBoolIntegral From>
[[nodiscard]] constexpr std::optional<To> checked_narrow(From from) noexcept {
  if (!std::in_range<To>(from)) return std::nullopt;
  return static_cast<To>(from);
}

template <NonBoolIntegral To, NonBoolIntegral From>
[[nodiscard]] constexpr To narrow(From from,
                                  std::source_location where = std::source_location::current()) {
  if (!std::in_range<To>(from)) {
    ::marblewick_base::panic("integer value does not fit the narrower type", where);
  }
  return static_cast<To>(from);
}

template <NonBoolIntegral To, NonBoolIntegral From>
[[nodiscard]] constexpr To saturating_narrow(From from) noexcept {
  if (std::cmp_less(from, std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
  if (std::cmp_greater(from, std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
  return static_cast<To>(from);
}

template <class T>
concept Int64 = std::same_as<T, std::uint64_t> || std::same_as<T, std::int64_t>;

template <Int64 T>
[[nodiscard]] constexpr std::optional<T> checked_add(T a, std::type_identity_t<T> b) noexcept {
  T sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

template <Int64 T>
[[nodiscard]] constexpr std::optional<T> checked_mul(T a, std::type_identity_t<T> b) noexcept {
  T product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
  return product;
}

// Byte and count figures stop at the largest value instead of wrapping.
[[nodiscard]] constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
  const std::uint64_t sum = a + b;
  return sum < a ? std::numeric_limits<std::uint64_t>::max() : sum;
}

[[nodiscard]] constexpr std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) noexcept {
  return a > b ? a - b : 0;
}

[[nodiscard]] constexpr std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) noexcept {
  return checked_mul(a, b).value_or(std::numeric_limits<std::uint64_t>::max());
}

}  // namespace marblewick_base
