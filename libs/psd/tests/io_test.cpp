#include "libs/psd/io.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace marblewick_psd::io {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every operation on short input: the error's text, and pos unchanged.
struct ShortCase {
  const char* what;
  Bytes data;
  std::uint64_t skip_first;  // bytes consumed before the failing operation
  std::function<PsdResult<void>(Reader&)> op;
  std::string message;
};

template <class F>
std::function<PsdResult<void>(Reader&)> op(F f) {
  return [f](Reader& r) -> PsdResult<void> {
    auto v = f(r);
    if (!v) return std::unexpected(v.error());
    return {};
  };
}

TEST(Reader, ShortReadsNameWhereAndHowManyBytesAreMissing) {
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  const std::vector<ShortCase> cases = {
      {"u32 at 10 of 12", Bytes(12), 10, op([](Reader& r) { return r.u32(); }),
       "unexpected end of data at offset 10 (needed 2 more bytes)"},
      {"u8 on empty",
       {},
       0,
       op([](Reader& r) { return r.u8(); }),
       "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {"u16 on one byte", Bytes(1), 0, op([](Reader& r) { return r.u16(); }),
       "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {"i16", Bytes(3), 2, op([](Reader& r) { return r.i16(); }),
       "unexpected end of data at offset 2 (needed 1 more bytes)"},
      {"i32", Bytes(3), 0, op([](Reader& r) { return r.i32(); }),
       "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {"u64", Bytes(9), 4, op([](Reader& r) { return r.u64(); }),
       "unexpected end of data at offset 4 (needed 3 more bytes)"},
      {"i64", Bytes(0), 0, op([](Reader& r) { return r.i64(); }),
       "unexpected end of data at offset 0 (needed 8 more bytes)"},
      {"f64", Bytes(7), 0, op([](Reader& r) { return r.f64(); }),
       "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {"array", Bytes(5), 2, op([](Reader& r) { return r.array(); }),
       "unexpected end of data at offset 2 (needed 1 more bytes)"},
      {"skip", Bytes(5), 1, [](Reader& r) { return r.skip(10); },
       "unexpected end of data at offset 1 (needed 6 more bytes)"},
      {"skip of the whole 64-bit range", Bytes(5), 1, [max](Reader& r) { return r.skip(max); },
       "unexpected end of data at offset 1 (needed 18446744073709551611 more bytes)"},
      {"bytes_u64 of the whole range", Bytes(3), 0,
       op([max](Reader& r) { return r.bytes_u64(max); }),
       "unexpected end of data at offset 0 (needed 18446744073709551612 more bytes)"},
      {"sub", Bytes(8), 8, op([](Reader& r) { return r.sub(1); }),
       "unexpected end of data at offset 8 (needed 1 more bytes)"},
      {"long len_field where a short one fits", Bytes(4), 0,
       op([](Reader& r) { return r.len_field(true); }),
       "unexpected end of data at offset 0 (needed 4 more bytes)"},
      {"short len_field", Bytes(3), 0, op([](Reader& r) { return r.len_field(false); }),
       "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {"require_items saturates", Bytes(2), 0, [max](Reader& r) { return r.require_items(max, 2); },
       "unexpected end of data at offset 0 (needed 18446744073709551613 more bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reader r(c.data);
    ASSERT_TRUE(r.skip(c.skip_first));
    const auto result = c.op(r);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), PsdError::UnexpectedEof);
    EXPECT_EQ(result.error().message(), c.message);
    EXPECT_EQ(r.pos(), c.skip_first);
  }
}

TEST(Reader, NumbersInEitherByteOrder) {
  const Bytes data{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  Reader be(data);
  EXPECT_EQ(*be.u16(), 0x1234);
  EXPECT_EQ(*be.i16(), 0x5678);
  EXPECT_EQ(*be.i32(), static_cast<std::int32_t>(0x9ABCDEF0));
  Reader le(data, true);
  EXPECT_EQ(*le.u32(), 0x78563412u);
  EXPECT_EQ(*le.u16(), 0xBC9A);
  EXPECT_EQ(*le.i16(), static_cast<std::int16_t>(0xF0DE));
  Reader be64(data);
  EXPECT_EQ(*be64.u64(), 0x123456789ABCDEF0u);
  Reader le64(data, true);
  EXPECT_EQ(*le64.i64(), static_cast<std::int64_t>(0xF0DEBC9A78563412u));
  Reader len(data);
  EXPECT_EQ(*len.len_field(false), 0x12345678u);
  EXPECT_EQ(*len.len_field(false), 0x9ABCDEF0u);
}

TEST(Reader, DoublesAreTheBitsOfAU64) {
  const Bytes one{0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(*Reader(one).f64(), 1.0);
  const Bytes one_le{0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  EXPECT_EQ(*Reader(one_le, true).f64(), 1.0);
}

TEST(Reader, KeysAreNeverSwapped) {
  const Bytes key{'M', 'I', 'B', '8'};
  Reader le(key, true);
  EXPECT_EQ(*le.array(), (std::array<std::uint8_t, 4>{'M', 'I', 'B', '8'}));
}

TEST(Reader, SubReadersCountFromTheirOwnStart) {
  const Bytes data{1, 2, 3, 4, 5, 6};
  Reader r(data, true);
  ASSERT_TRUE(r.skip(2));
  auto sub = r.sub(4);
  ASSERT_TRUE(sub);
  EXPECT_TRUE(r.at_end());
  EXPECT_TRUE(sub->little_endian());
  EXPECT_EQ(*sub->u16(), 0x0403);
  const auto fail = sub->u32();
  ASSERT_FALSE(fail);
  EXPECT_EQ(fail.error(), PsdError::unexpected_eof(2, 2));
  // After a sub-reader of everything left, a read needs its whole size.
  EXPECT_EQ(r.u16().error(), PsdError::unexpected_eof(6, 2));
}

TEST(Writers, AppendBigEndian) {
  Bytes out;
  put_u8(out, 0x01);
  put_u16(out, 0x0203);
  put_i16(out, -2);
  put_u32(out, 0x04050607);
  put_i32(out, -1);
  put_u64(out, 0x08090A0B0C0D0E0F);
  put_f64(out, 1.0);
  put_key(out, "8BIM");
  put_len_field(out, false, 5);
  put_len_field(out, true, 6);
  const Bytes expected{1,    2, 3, 0xFF, 0xFE, 4,    5,    6,    7,    0xFF, 0xFF, 0xFF,
                       0xFF, 8, 9, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x3F, 0xF0, 0,
                       0,    0, 0, 0,    0,    '8',  'B',  'I',  'M',  0,    0,    0,
                       5,    0, 0, 0,    0,    0,    0,    0,    6};
  EXPECT_EQ(out, expected);
  Reader r(out);
  EXPECT_EQ(*r.u8(), 1);
  EXPECT_EQ(*r.u16(), 0x0203);
  EXPECT_EQ(*r.i16(), -2);
  EXPECT_EQ(*r.u32(), 0x04050607u);
  EXPECT_EQ(*r.i32(), -1);
  EXPECT_EQ(*r.u64(), 0x08090A0B0C0D0E0Fu);
  EXPECT_EQ(*r.f64(), 1.0);
}

}  // namespace
}  // namespace marblewick_psd::io
