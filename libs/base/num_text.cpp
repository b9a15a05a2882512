#include "libs/base/num_text.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace marblewick_base::num_text {
namespace {

// Shortest round-trip digits of a finite value: value = 0.d1d2d3... * 10^(exponent + 1),
// that is d1.d2d3... * 10^exponent. Zero gives digits "0", exponent 0.
struct Digits {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

template <typename T>
Digits shortest_digits(T value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view text(buf, static_cast<std::size_t>(end - buf));
  Digits d;
  if (!text.empty() && text.front() == '-') {
    d.negative = true;
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  for (char c : text.substr(0, e)) {
    if (c != '.') d.digits.push_back(c);
  }
  std::string_view exp = text.substr(e + 1);
  if (!exp.empty() && exp.front() == '+') exp.remove_prefix(1);
  std::from_chars(exp.data(), exp.data() + exp.size(), d.exponent);
  return d;
}

// Digits laid out without an exponent; `whole_suffix` is added when no
// decimal point appears (".0" or nothing).
std::string plain(const Digits& d, std::string_view whole_suffix) {
  std::string out;
  if (d.negative) out.push_back('-');
  const int n = static_cast<int>(d.digits.size());
  if (d.exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out += d.digits;
    return out;
  }
  const int int_len = d.exponent + 1;
  if (n <= int_len) {
    out += d.digits;
    out.append(static_cast<std::size_t>(int_len - n), '0');
    out += whole_suffix;
  } else {
    out.append(d.digits, 0, static_cast<std::size_t>(int_len));
    out.push_back('.');
    out.append(d.digits, static_cast<std::size_t>(int_len));
  }
  return out;
}

// "1e16", "1.5e-7": no "+" and no leading zeros in the exponent.
std::string exponential(const Digits& d) {
  std::string out;
  if (d.negative) out.push_back('-');
  out.push_back(d.digits[0]);
  if (d.digits.size() > 1) {
    out.push_back('.');
    out.append(d.digits, 1);
  }
  out.push_back('e');
  out += std::to_string(d.exponent);
  return out;
}

template <typename T>
std::string non_finite(T value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-inf" : "inf";
}

template <typename T>
std::string display_of(T value) {
  if (!std::isfinite(value)) return non_finite(value);
  return plain(shortest_digits(value), "");
}

template <typename T>
std::string debug_of(T value) {
  if (!std::isfinite(value)) return non_finite(value);
  const Digits d = shortest_digits(value);
  // The shortest digits' exponent decides the cut-offs: it is below -4
  // exactly when the value is below 1e-4 of its own width, and so on.
  if (value != 0 && (d.exponent < -4 || d.exponent >= 16)) return exponential(d);
  return plain(d, ".0");
}

template <typename T>
std::string json_of(T value, int min_exponent, int max_exponent) {
  if (!std::isfinite(value)) return "null";
  const Digits d = shortest_digits(value);
  if (value != 0 && (d.exponent < min_exponent || d.exponent >= max_exponent)) {
    return exponential(d);
  }
  return plain(d, ".0");
}

}  // namespace

std::string display(double value) { return display_of(value); }
std::string display(float value) { return display_of(value); }

std::string debug(double value) { return debug_of(value); }
std::string debug(float value) { return debug_of(value); }

std::string json_error(double value) {
  if (!std::isfinite(value)) return non_finite(value);
  return plain(shortest_digits(value), ".0");
}

std::string json(double value) { return json_of(value, -5, 16); }
std::string json(float value) { return json_of(value, -6, 13); }

}  // namespace marblewick_base::num_text
