#include "libs/psd/atn.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "libs/psd/tests/preset_support.hpp"

namespace marblewick_psd::atn {
namespace {

using descriptor::Descriptor;
using descriptor::Id;
using descriptor::UnicodeString;
using descriptor::Value;
using error::PsdError;
using io::Bytes;
using preset_test::expect_error;

std::vector<std::uint16_t> units(std::u16string_view s) { return {s.begin(), s.end()}; }
std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

AtnItem step(AtnEvent event, std::string_view legacy, std::optional<Descriptor> d) {
  AtnItem item;
  item.event = std::move(event);
  item.legacy_name = bytes_of(legacy);
  item.descriptor = std::move(d);
  return item;
}

AtnEvent code(std::string_view c) { return {AtnEvent::Code{{std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2]), std::uint8_t(c[3])}}}; }

Descriptor named(std::u16string_view name) {
  return Descriptor{UnicodeString{units(name)}, Id::make("GsnB"), {}}.with("Rds ", Value::UnitFloat{{'#', 'P', 'x', 'l'}, 2.5});
}

Bytes header(std::uint32_t version, std::uint32_t actions) {
  Bytes out;
  io::put_u32(out, version);
  preset_test::put_units32(out, u"Set", 3);
  io::put_u8(out, 1);
  io::put_u32(out, actions);
  return out;
}

// An action of `steps` steps that follow it.
Bytes action(std::uint32_t steps) {
  Bytes out;
  io::put_u16(out, 3);
  io::put_u8(out, 0);
  io::put_u8(out, 1);
  io::put_u16(out, 2);
  preset_test::put_units32(out, u"", 0);
  io::put_u8(out, 0);
  io::put_u32(out, steps);
  return out;
}

// The smallest step: flags, "long" and a code, an empty name, no descriptor.
Bytes step_bytes(std::string_view kind = "long", std::int32_t flag = 0) {
  Bytes out = {2, 1, 0, 7};
  preset_test::put_text(out, kind);
  preset_test::put_text(out, "Opn ");
  io::put_u32(out, 0);
  io::put_i32(out, flag);
  return out;
}

TEST(Atn, SetsRoundTrip) {
  AtnFile file;
  file.name = units(u"Default Actions\0");
  file.expanded = true;
  AtnAction a;
  a.name = units(u"Vignette \u00e9");
  a.index = 5;
  a.color_index = 3;
  a.shift_key = true;
  a.expanded = true;
  a.steps = {step(code("GsnB"), "Gaussian Blur", named(u"Gaussian Blur\0")),
             step({AtnEvent::Text{bytes_of("placedLayerEditContents")}}, "", std::nullopt)};
  a.steps[1].dialog_options = 2;
  a.steps[1].with_dialog = true;
  AtnAction b;
  b.command_key = true;
  file.actions = {a, b};
  const auto bytes = write(file);
  ASSERT_TRUE(bytes);
  const auto back = parse(*bytes);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, file);
}

TEST(Atn, FlagsAreWrittenAsOneAndNamesKept) {
  const Bytes file = preset_test::cat({header(16, 1), action(1), step_bytes()});
  const auto parsed = parse(file);
  ASSERT_TRUE(parsed);
  const AtnItem& s = parsed->actions[0].steps[0];
  EXPECT_TRUE(s.expanded);
  EXPECT_EQ(s.dialog_options, 7);
  const auto again = write(*parsed);
  ASSERT_TRUE(again);
  Bytes expected = file;
  expected[expected.size() - 20] = 1;  // the expanded flag stored as 2
  EXPECT_EQ(*again, expected);
}

TEST(Atn, TrailingBytesBecomeANote) {
  const auto parsed = parse(preset_test::cat({header(16, 0), {1, 2, 3, 4, 5}}));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->notes, std::vector<std::string>{"5 trailing bytes ignored"});
  EXPECT_TRUE(parse(header(16, 0))->notes.empty());
}

TEST(Atn, LabelFallbacks) {
  struct Row {
    AtnItem item;
    std::string label;
  };
  const std::vector<Row> rows = {
      {step(code("GsnB"), "Blur", named(u"Gaussian Blur\0")), "Gaussian Blur"},
      {step(code("GsnB"), "", named(u" \t\0")), "GsnB"},
      {step(code("GsnB"), "Caf\xe9", named(u"")), "Caf\u00e9"},
      {step(code("GsnB"), "Blur", named(u" Keep spaces ")), " Keep spaces "},
      {step({AtnEvent::Text{bytes_of("fit\xffImage")}}, "  ", std::nullopt), "fit\ufffdImage"},
      {step(code("Opn "), "", std::nullopt), "Opn "},
  };
  for (const Row& r : rows) EXPECT_EQ(r.item.label(), r.label);
}

TEST(Atn, CountsAtTheLimitAndOnePast) {
  // 10000 actions of 15 bytes each read; 10001 is refused by its limit only
  // when the bytes are there, else by the missing bytes.
  auto actions = [](std::uint32_t n, std::size_t bytes_after) {
    Bytes out = header(16, n);
    out.resize(out.size() + bytes_after, 0);
    return out;
  };
  const auto max = parse(actions(10000, 150000));
  ASSERT_TRUE(max) << max.error().message();
  EXPECT_EQ(max->actions.size(), 10000u);
  expect_error(parse(actions(10001, 150015)), PsdError::LimitExceeded,
               "limit exceeded: too many actions in one set", "10001");
  expect_error(parse(actions(10001, 150014)), PsdError::UnexpectedEof,
               "unexpected end of data at offset 19 (needed 1 more bytes)", "10001 short");

  auto steps = [](std::uint32_t n) {
    Bytes out = preset_test::cat({header(16, 1), action(n)});
    const Bytes one = step_bytes();
    for (std::uint32_t i = 0; i < n; ++i) io::put_bytes(out, one);
    return out;
  };
  const auto many = parse(steps(100000));
  ASSERT_TRUE(many) << many.error().message();
  EXPECT_EQ(many->actions[0].steps.size(), 100000u);
  expect_error(parse(steps(100001)), PsdError::LimitExceeded,
               "limit exceeded: too many steps in one action", "100001");
  expect_error(parse(preset_test::cat({header(16, 1), action(2), step_bytes()})),
               PsdError::UnexpectedEof, "unexpected end of data at offset 34 (needed 20 more bytes)",
               "steps short");
}

TEST(Atn, ReaderErrorTable) {
  const std::vector<preset_test::ErrorRow> rows = {
      {"short", {0, 0, 0}, PsdError::UnexpectedEof,
       "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {"version 15", header(15, 0), PsdError::Unsupported,
       "unsupported: actions file version 15 (only version 16 is supported)"},
      {"version 17", header(17, 0), PsdError::Unsupported,
       "unsupported: actions file version 17 (only version 16 is supported)"},
      {"event kind", preset_test::cat({header(16, 1), action(1), step_bytes("enum")}),
       PsdError::InvalidData, "invalid data: unknown event kind \"enum\""},
      {"escaped kind", preset_test::cat({header(16, 1), action(1), step_bytes("a\"\n\xff")}),
       PsdError::InvalidData, "invalid data: unknown event kind \"a\\\"\\n\ufffd\""},
      {"flag", preset_test::cat({header(16, 1), action(1), step_bytes("long", 1)}),
       PsdError::InvalidData, "invalid data: bad descriptor flag 1"},
      {"descriptor", preset_test::cat({header(16, 1), action(1), step_bytes("long", -1)}),
       PsdError::UnexpectedEof, "unexpected end of data at offset 54 (needed 4 more bytes)"},
      {"set name", {0, 0, 0, 16, 0, 0, 0, 2, 0}, PsdError::UnexpectedEof,
       "unexpected end of data at offset 8 (needed 3 more bytes)"},
  };
  for (const auto& row : rows) expect_error(parse(row.bytes), row.kind, row.message, row.name);
}

}  // namespace
}  // namespace marblewick_psd::atn
