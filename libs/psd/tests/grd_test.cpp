#include "libs/psd/grd.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "libs/psd/tests/preset_support.hpp"

namespace marblewick_psd::grd {
namespace {

using descriptor::Descriptor;
using descriptor::Id;
using descriptor::UnicodeString;
using descriptor::Value;
using descriptor::VersionedDescriptor;
using error::PsdError;
using io::Bytes;
using preset_test::expect_error;

Descriptor object(std::string_view class_id) { return Descriptor{{}, Id::make(class_id), {}}; }

Bytes file_of(std::vector<Value> entries, std::uint16_t version = 5) {
  Bytes out;
  preset_test::put_text(out, "8BGR");
  io::put_u16(out, version);
  io::put_bytes(out, VersionedDescriptor{16, object("null").with("GrdL", Value::List{std::move(entries)})}
                         .to_bytes());
  return out;
}

Value entry(Descriptor grad) {
  return Value::Object{object("Grdn").with("Grad", Value::Object{std::move(grad)})};
}

// A gradient of the given colour stops and transparency stops.
Value gradient(std::vector<Value> stops, std::vector<Value> trns = {}) {
  return entry(object("Grdn")
                   .with("Nm  ", Value::Text{UnicodeString::new_nul("g")})
                   .with("Clrs", Value::List{std::move(stops)})
                   .with("Trns", Value::List{std::move(trns)}));
}

Value stop(Descriptor color, Descriptor extra = object("Clrt")) {
  return Value::Object{std::move(extra).with("Clr ", Value::Object{std::move(color)})};
}

std::vector<GrdStop> stops_of(const Bytes& file) {
  const auto parsed = parse(file);
  EXPECT_TRUE(parsed) << parsed.error().message();
  return parsed ? parsed->front().stops : std::vector<GrdStop>{};
}

TEST(Grd, GradientsRoundTrip) {
  const std::vector<GrdGradient> all = {
      {"Sunset \u00e9",
       false,
       {{GrdColor{GrdColor::Rgb{1, 0.5f, 0}}, 0, 0.5f},
        {GrdColor{GrdColor::Foreground{}}, 0.25f, 0.25f},
        {GrdColor{GrdColor::Background{}}, 1, 0.75f}},
       {{0, 1, 0.5f}, {0.5f, 0.75f, 0.3f}}},
      {"Noise", true, {}, {}},
  };
  const Bytes bytes = write(all);
  const auto back = parse(bytes);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, all);
  EXPECT_EQ(write(*back), bytes);
}

TEST(Grd, WrittenStopsRoundTheirNumbers) {
  const Bytes bytes = write(std::vector<GrdGradient>{
      {"x", false, {{GrdColor{GrdColor::Rgb{0, 0, 0}}, 1.0f, 0.5f}}, {{0.5f, 0.5f, 0.125f}}}});
  io::Reader r(std::span<const std::uint8_t>(bytes).subspan(6));
  const auto vd = VersionedDescriptor::read(r);
  ASSERT_TRUE(vd);
  const auto& grad = vd->descriptor.get("GrdL")->as<Value::List>()->values[0]
                         .as<Value::Object>()->descriptor.get("Grad")->as<Value::Object>()->descriptor;
  EXPECT_EQ(grad.class_id, Id::make("Grdn"));
  EXPECT_EQ(*grad.get("Intr"), Value(Value::Double{4096}));
  const auto& clrt = grad.get("Clrs")->as<Value::List>()->values[0].as<Value::Object>()->descriptor;
  EXPECT_EQ(clrt.class_id, Id::make("Clrt"));
  EXPECT_EQ(*clrt.get("Lctn"), Value(Value::Integer{4096}));
  EXPECT_EQ(*clrt.get("Mdpn"), Value(Value::Integer{50}));
  EXPECT_EQ(*clrt.get("Type"), Value(Value::Enum{Id::make("Clry"), Id::make("UsrS")}));
  const auto& trns = grad.get("Trns")->as<Value::List>()->values[0].as<Value::Object>()->descriptor;
  EXPECT_EQ(*trns.get("Opct"), Value(Value::UnitFloat{{'#', 'P', 'r', 'c'}, 50}));
  EXPECT_EQ(*trns.get("Lctn"), Value(Value::Integer{2048}));
  EXPECT_EQ(*trns.get("Mdpn"), Value(Value::Integer{13}));  // 12.5 rounds away from zero
}

TEST(Grd, ColourModelsAndRanges) {
  const auto rgb = [](double r, double g, double b) {
    return object("RGBC").with("Rd  ", Value::Double{r}).with("Grn ", Value::Integer{static_cast<std::int32_t>(g)})
        .with("Bl  ", Value::UnitFloat{{'#', 'N', 'n', 'e'}, b});
  };
  const auto hsb = [](double h) {
    return object("HSBC").with("H   ", Value::UnitFloat{{'#', 'A', 'n', 'g'}, h})
        .with("Strt", Value::Double{50}).with("Brgh", Value::Double{150});
  };
  const Bytes file = file_of({gradient({
      stop(rgb(255, 51, -10)),
      stop(hsb(-30)),
      stop(hsb(360)),
      stop(hsb(725)),
      stop(object("CMYC").with("Cyn ", Value::Double{100}).with("Blck", Value::Double{25})),
      stop(object("LbCl").with("Lmnc", Value::Double{120}).with("A   ", Value::Double{200})
               .with("B   ", Value::Double{-300})),
      stop(object("Grsc").with("Gry ", Value::LargeInteger{40})),
      stop(object("BkCl").with("Bk  ", Value::Double{1})),  // a colour-book colour: skipped
  })});
  const auto stops = stops_of(file);
  ASSERT_EQ(stops.size(), 7u);
  EXPECT_EQ(stops[0].color, (GrdColor{GrdColor::Rgb{1, 51.0f / 255.0f, 0}}));
  EXPECT_EQ(stops[1].color, (GrdColor{GrdColor::Hsb{330, 0.5f, 1}}));
  EXPECT_EQ(stops[2].color, (GrdColor{GrdColor::Hsb{360, 0.5f, 1}}));
  EXPECT_EQ(stops[3].color, (GrdColor{GrdColor::Hsb{5, 0.5f, 1}}));
  EXPECT_EQ(stops[4].color, (GrdColor{GrdColor::Cmyk{1, 0, 0, 0.25f}}));
  EXPECT_EQ(stops[5].color, (GrdColor{GrdColor::Lab{100, 127, -128}}));
  EXPECT_EQ(stops[6].color, (GrdColor{GrdColor::Gray{0.4f}}));
}

TEST(Grd, LocationsMidpointsAndOpacities) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Descriptor black = object("RGBC");
  const Bytes file = file_of({gradient(
      {stop(black, object("Clrt").with("Lctn", Value::Integer{2048})),
       stop(black, object("Clrt").with("Lctn", Value::Double{nan}).with("Mdpn", Value::Double{nan})),
       stop(black, object("Clrt").with("Lctn", Value::Integer{9000}).with("Mdpn", Value::Bool{true})),
       Value::Object{object("Clrt").with("Type", Value::Enum{Id::make("Clry"), Id::long_id("FrgC")})},
       Value::Integer{5}},
      {Value::Object{object("TrnS")},
       Value::Object{object("TrnS").with("Opct", Value::Double{nan}).with("Lctn", Value::Integer{-5})},
       Value::Object{object("TrnS").with("Opct", Value::UnitFloat{{'#', 'P', 'r', 'c'}, 40})
                         .with("Mdpn", Value::Integer{250})}})});
  const auto parsed = parse(file);
  ASSERT_TRUE(parsed);
  const auto& g = parsed->front();
  ASSERT_EQ(g.stops.size(), 4u);
  EXPECT_EQ(g.stops[0].location, 0.5f);
  EXPECT_EQ(g.stops[0].midpoint, 0.5f);
  EXPECT_EQ(g.stops[1].location, 0.0f);
  EXPECT_EQ(g.stops[1].midpoint, 0.5f);
  EXPECT_EQ(g.stops[2].location, 1.0f);
  EXPECT_EQ(g.stops[2].midpoint, 0.5f);
  // A foreground stop matches its value whether stored as code or long id.
  EXPECT_EQ(g.stops[3].color, GrdColor{GrdColor::Foreground{}});
  EXPECT_EQ(g.transparency,
            (std::vector<GrdTransparencyStop>{{0, 1, 0.5f}, {0, 1, 0.5f}, {0, 0.4f, 1}}));
}

TEST(Grd, ListsAreCut) {
  std::vector<Value> stops(1500, stop(object("RGBC")));
  std::vector<Value> many(12000, gradient({}));
  many[0] = gradient(stops);
  const auto parsed = parse(file_of(many));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->size(), 10000u);
  EXPECT_EQ(parsed->front().stops.size(), 1000u);
}

TEST(Grd, ReaderErrorTable) {
  const std::vector<preset_test::ErrorRow> rows = {
      {"short", {'8', 'B', 'G'}, PsdError::UnexpectedEof,
       "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {"signature", {'8', 'B', 'G', 'X', 0, 5}, PsdError::InvalidSignature,
       "invalid signature [56, 66, 71, 88], expected 8BGR"},
      {"no version", {'8', 'B', 'G', 'R', 0}, PsdError::UnexpectedEof,
       "unexpected end of data at offset 4 (needed 1 more bytes)"},
      {"version 3", file_of({gradient({})}, 3), PsdError::Unsupported,
       "unsupported: gradient file version 3 (only version 5 is supported)"},
      {"descriptor", {'8', 'B', 'G', 'R', 0, 5, 0, 0, 0, 16}, PsdError::UnexpectedEof,
       "unexpected end of data at offset 10 (needed 4 more bytes)"},
      {"empty", file_of({Value::Integer{1}, Value::Object{object("Grdn")}}), PsdError::InvalidData,
       "invalid data: the gradient file holds no gradients"},
  };
  for (const auto& row : rows) expect_error(parse(row.bytes), row.kind, row.message, row.name);
}

}  // namespace
}  // namespace marblewick_psd::grd
