#pragma once
// Byte builders and error checks shared by the preset file tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "libs/psd/error.hpp"
#include "libs/psd/io.hpp"

namespace marblewick_psd::preset_test {

using io::Bytes;

inline void put_text(Bytes& out, std::string_view s) {
  for (const char c : s) out.push_back(static_cast<std::uint8_t>(c));
}

// A u32 (or u16) unit count, then the UTF-16 units of an ASCII text.
inline void put_units32(Bytes& out, std::u16string_view units, std::uint32_t count) {
  io::put_u32(out, count);
  for (char16_t u : units) io::put_u16(out, static_cast<std::uint16_t>(u));
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One expected failure: its kind and the whole displayed text, which holds
// the offset and missing byte count of an unexpected end.
struct ErrorRow {
  std::string name;
  Bytes bytes;
  error::PsdError::Kind kind;
  std::string message;
};

template <class R>
void expect_error(const R& result, error::PsdError::Kind kind, std::string_view message,
                  std::string_view name) {
  ASSERT_FALSE(result.has_value()) << name;
  EXPECT_EQ(result.error().kind(), kind) << name << ": " << result.error().message();
  EXPECT_EQ(result.error().message(), message) << name;
}

}  // namespace marblewick_psd::preset_test
