#include "libs/cms/lutfile/text.hpp"

#include "libs/base/utf8.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace marblewick_cms::lutfile::text {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool iequals_ascii(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// The pieces of a decimal number token, after checking its grammar.
struct Decimal {
  bool negative = false;
  enum class Kind { Finite, Infinity, NaN } kind = Kind::Finite;
  std::string_view body;  // unsigned digits, point and exponent (Finite only)
  std::string_view integer_digits, fraction_digits;
  bool exponent_negative = false;
  std::string_view exponent_digits;
};

std::optional<Decimal> split_decimal(std::string_view t) {
  Decimal d;
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    d.negative = t[i] == '-';
    ++i;
  }
  std::string_view body = t.substr(i);
  if (iequals_ascii(body, "inf") || iequals_ascii(body, "infinity")) {
    d.kind = Decimal::Kind::Infinity;
    return d;
  }
  if (iequals_ascii(body, "nan")) {
    d.kind = Decimal::Kind::NaN;
    return d;
  }
  d.body = body;
  std::size_t start = i;
  while (i < t.size() && is_digit(t[i])) ++i;
  d.integer_digits = t.substr(start, i - start);
  if (i < t.size() && t[i] == '.') {
    ++i;
    std::size_t f = i;
    while (i < t.size() && is_digit(t[i])) ++i;
    d.fraction_digits = t.substr(f, i - f);
  }
  if (d.integer_digits.empty() && d.fraction_digits.empty()) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
      d.exponent_negative = t[i] == '-';
      ++i;
    }
    std::size_t e = i;
    while (i < t.size() && is_digit(t[i])) ++i;
    d.exponent_digits = t.substr(e, i - e);
    if (d.exponent_digits.empty()) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  return d;
}

// For a value that is out of range of the target type: true when it is too
// large (rather than too small). Decides by the decimal exponent of the first
// significant digit, with the written exponent saturated.
bool overflows(const Decimal& d) {
  constexpr std::int64_t kCap = 1'000'000'000;
  std::int64_t exponent = 0;
  for (char c : d.exponent_digits) {
    exponent = exponent * 10 + (c - '0');
    if (exponent > kCap) {
      exponent = kCap;
      break;
    }
  }
  if (d.exponent_negative) exponent = -exponent;
  std::int64_t magnitude = 0;
  std::size_t first = d.integer_digits.find_first_not_of('0');
  if (first != std::string_view::npos) {
    magnitude = static_cast<std::int64_t>(d.integer_digits.size() - 1 - first);
  } else {
    std::size_t f = d.fraction_digits.find_first_not_of('0');
    // A zero mantissa is never out of range; treat it as too small.
    if (f == std::string_view::npos) return false;
    magnitude = -static_cast<std::int64_t>(f) - 1;
  }
  return magnitude + exponent >= 0;
}

template <typename T>
std::optional<T> parse_float(std::string_view token) {
  auto d = split_decimal(token);
  if (!d) return std::nullopt;
  T value;
  switch (d->kind) {
    case Decimal::Kind::Infinity:
      value = std::numeric_limits<T>::infinity();
      break;
    case Decimal::Kind::NaN:
      return std::numeric_limits<T>::quiet_NaN();
    case Decimal::Kind::Finite: {
      const char* first = d->body.data();
      const char* last = first + d->body.size();
      auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
      if (ec == std::errc::result_out_of_range) {
        value = overflows(*d) ? std::numeric_limits<T>::infinity() : T(0);
      } else if (ec != std::errc() || ptr != last) {
        return std::nullopt;
      }
      break;
    }
  }
  return d->negative ? -value : value;
}

}  // namespace

std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes) {
  return marblewick_base::to_valid_utf8(bytes);
}

std::size_t space_len(std::string_view s, std::size_t pos) {
  auto at = [&](std::size_t k) -> int {
    return pos + k < s.size() ? static_cast<std::uint8_t>(s[pos + k]) : -1;
  };
  int b0 = at(0);
  if (b0 == ' ' || (b0 >= 0x09 && b0 <= 0x0D)) return 1;
  if (b0 == 0xC2) {
    int b1 = at(1);
    return (b1 == 0x85 || b1 == 0xA0) ? 2 : 0;
  }
  if (b0 == 0xE1) return (at(1) == 0x9A && at(2) == 0x80) ? 3 : 0;
  if (b0 == 0xE2) {
    int b1 = at(1), b2 = at(2);
    if (b1 == 0x80)
      return ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF) ? 3 : 0;
    if (b1 == 0x81) return b2 == 0x9F ? 3 : 0;
    return 0;
  }
  if (b0 == 0xE3) return (at(1) == 0x80 && at(2) == 0x80) ? 3 : 0;
  return 0;
}

std::string_view trim_start(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t n = space_len(s, i);
    if (n == 0) break;
    i += n;
  }
  return s.substr(i);
}

std::string_view trim_end(std::string_view s) {
  // White-space characters are one to three bytes long, and none of their
  // bytes is a possible ending of a longer white-space pattern.
  for (;;) {
    std::size_t cut = 0;
    for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
      if (space_len(s, s.size() - n) == n) {
        cut = n;
        break;
      }
    }
    if (cut == 0) return s;
    s.remove_suffix(cut);
  }
}

std::optional<std::string_view> next_token(std::string_view& rest) {
  rest = trim_start(rest);
  if (rest.empty()) return std::nullopt;
  std::size_t i = 0;
  while (i < rest.size() && space_len(rest, i) == 0) ++i;
  std::string_view token = rest.substr(0, i);
  rest.remove_prefix(i);
  return token;
}

std::optional<std::string_view> Lines::next() {
  if (done_) return std::nullopt;
  std::size_t lf = rest_.find('\n');
  if (lf == std::string_view::npos) {
    done_ = true;
    if (rest_.empty()) return std::nullopt;
    return rest_;
  }
  std::string_view line = rest_.substr(0, lf);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  rest_.remove_prefix(lf + 1);
  if (rest_.empty()) done_ = true;
  return line;
}

std::optional<float> parse_f32(std::string_view token) { return parse_float<float>(token); }
std::optional<double> parse_f64(std::string_view token) { return parse_float<double>(token); }

std::optional<std::uint64_t> parse_integer(std::string_view token) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  if (token.empty()) return std::nullopt;
  for (char c : token)
    if (!is_digit(c)) return std::nullopt;
  std::uint64_t value = 0;
  auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (ec != std::errc() || ptr != token.data() + token.size()) return std::nullopt;
  return value;
}

}  // namespace marblewick_cms::lutfile::text
