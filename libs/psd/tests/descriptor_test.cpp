#include "libs/psd/descriptor.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "libs/base/panic.hpp"
#include "libs/psd/io.hpp"

namespace marblewick_psd::descriptor {
namespace {

using Bytes = std::vector<std::uint8_t>;
using error::Limit;

Bytes ascii(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes u32(std::uint32_t v) {
  Bytes out;
  io::put_u32(out, v);
  return out;
}

// An id as stored: a four-byte code, or a long id with its length.
Bytes code_id(std::string_view code) { return concat({u32(0), ascii(code)}); }
Bytes long_id(std::string_view bytes) {
  return concat({u32(static_cast<std::uint32_t>(bytes.size())), ascii(bytes)});
}

// A descriptor head: empty name, class "null", then the item count.
Bytes head(std::uint32_t items) { return concat({u32(0), code_id("null"), u32(items)}); }

UnicodeString units(std::u16string_view text) {
  return UnicodeString{std::vector<std::uint16_t>(text.begin(), text.end())};
}

Class cls(std::u16string_view name, std::string_view id) { return Class{units(name), Id::make(id)}; }

// One descriptor holding every value kind and every reference item kind,
// with ids in both forms.
Descriptor every_kind() {
  using V = Value;
  using R = ReferenceItem;
  const Descriptor inner = Descriptor{units(u"Inner"), Id::make("Clr "), {}}
                               .with("Rd  ", V::Double{255.0})
                               .with("layerXMP", V::Text{units(u"x")});
  std::vector<R> references{
      R{R::Property{cls(u"", "Lyr "), Id::make("Opct")}},
      R{R::Class{cls(u"Document", "Dcmn")}},
      R{R::Enumerated{cls(u"", "Lyr "), Id::make("Ordn"), Id::make("Trgt")}},
      R{R::Offset{cls(u"", "Lyr "), -3}},
      R{R::Identifier{cls(u"", "Lyr "), 0xFFFFFFFFu}},
      R{R::Index{cls(u"", "Chnl"), 2}},
      R{R::Name{cls(u"", "Lyr "), units(u"Layer \u00e91")}},
  };
  std::vector<V> list{V::Integer{-1}, V::Text{units(u"a")},
                      V::List{{V::Bool{true}, V::List{{}}}},
                      V::Object{inner}};
  return Descriptor{units(u"Outer\0"), Id::make("warp"), {}}
      .with("null", V::Reference{references})
      .with("Objc", V::Object{inner})
      .with("GlbO", V::GlobalObject{Descriptor{{}, Id::long_id("x"), {}}})
      .with("VlLs", V::List{list})
      .with("doub", V::Double{-0.0})
      .with("UntF", V::UnitFloat{{'#', 'P', 'x', 'l'}, 12.5})
      .with("UnFl", V::UnitFloats{{'#', 'A', 'n', 'g'}, {1.0, std::numeric_limits<double>::max()}})
      .with("TEXT", V::Text{units(u"\U0001F600")})
      .with("enum", V::Enum{Id::make("BlnM"), Id::make("Mltp")})
      .with("long", V::Integer{std::numeric_limits<std::int32_t>::min()})
      .with("comp", V::LargeInteger{std::numeric_limits<std::int64_t>::min()})
      .with("bool", V::Bool{false})
      .with("type", V::Class{cls(u"Color", "RGBC")})
      .with("GlbC", V::GlobalClass{cls(u"", "sliceID")})
      .with("alis", V::Alias{{0, 1, 2}})
      .with("Pth ", V::Path{{}})
      .with("tdta", V::RawData{{0xFF}})
      .with("ObAr", V::ObjectArray{7, inner})
      .with("doub", V::Double{1.0});  // a repeated key
}

TEST(Id, MakeChoosesTheFormByLengthAndTheThreeLongWords) {
  struct Case {
    std::string_view text;
    Id::Form form;
    Bytes written;
  };
  const std::vector<Case> cases = {
      {"Nm  ", Id::Form::Code, code_id("Nm  ")},
      {"null", Id::Form::Code, code_id("null")},
      {"warp", Id::Form::Long, long_id("warp")},
      {"list", Id::Form::Long, long_id("list")},
      {"time", Id::Form::Long, long_id("time")},
      {"layerXMP", Id::Form::Long, long_id("layerXMP")},
      {"abc", Id::Form::Long, long_id("abc")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Id id = Id::make(c.text);
    EXPECT_EQ(id.form(), c.form);
    Bytes out;
    id.write(out);
    EXPECT_EQ(out, c.written);
    io::Reader r(out);
    EXPECT_EQ(Id::read(r), id);
  }
  EXPECT_NE(Id::code({'a', 'b', 'c', 'd'}), Id::long_id("abcd"));
}

TEST(Id, AnEmptyIdIsACallersBreach) {
  EXPECT_THROW(Id::make(""), marblewick_base::Panic);
  EXPECT_THROW(Id::long_id(""), marblewick_base::Panic);
}

TEST(Descriptor, EveryValueAndReferenceKindRoundTripsByteForByte) {
  const Descriptor d = every_kind();
  const Bytes bytes = d.to_bytes();
  const auto back = Descriptor::from_bytes(bytes);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, d);
  EXPECT_EQ(back->to_bytes(), bytes);

  const VersionedDescriptor versioned{16, d};
  const Bytes vbytes = versioned.to_bytes();
  EXPECT_EQ(Bytes(vbytes.begin(), vbytes.begin() + 4), u32(16));
  const auto vback = VersionedDescriptor::parse_prefix(vbytes);
  ASSERT_TRUE(vback);
  EXPECT_EQ(vback->first, versioned);
  EXPECT_EQ(vback->second, vbytes.size());

  // Kinds follow the type-code table.
  const std::vector<std::pair<std::string_view, Value::Kind>> kinds = {
      {"null", Value::Kind::Reference},   {"Objc", Value::Kind::Object},
      {"GlbO", Value::Kind::GlobalObject}, {"VlLs", Value::Kind::List},
      {"UntF", Value::Kind::UnitFloat},   {"UnFl", Value::Kind::UnitFloats},
      {"TEXT", Value::Kind::Text},        {"enum", Value::Kind::Enum},
      {"long", Value::Kind::Integer},     {"comp", Value::Kind::LargeInteger},
      {"bool", Value::Kind::Bool},        {"type", Value::Kind::Class},
      {"GlbC", Value::Kind::GlobalClass}, {"alis", Value::Kind::Alias},
      {"Pth ", Value::Kind::Path},        {"tdta", Value::Kind::RawData},
      {"ObAr", Value::Kind::ObjectArray},
  };
  for (const auto& [key, kind] : kinds) {
    SCOPED_TRACE(key);
    const Value* v = back->get(key);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->kind(), kind);
    const Code code = v->type_code();
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(code.data()), 4),
              key == "null" ? "obj " : key);
  }
}

TEST(Descriptor, WritesTheDocumentedLayout) {
  const Descriptor d = Descriptor{units(u"A"), Id::make("Clr "), {}}
                           .with("Rd  ", Value::Double{1.0})
                           .with("warp", Value::Bool{true})
                           .with("Nm  ", Value::Reference{{ReferenceItem{
                                             ReferenceItem::Index{cls(u"", "Chnl"), 5}}}});
  const Bytes expected = concat({
      u32(1), {0, 'A'}, code_id("Clr "), u32(3),
      code_id("Rd  "), ascii("doub"), {0x3F, 0xF0, 0, 0, 0, 0, 0, 0},
      long_id("warp"), ascii("bool"), {1},
      code_id("Nm  "), ascii("obj "), u32(1), ascii("indx"), u32(0), code_id("Chnl"), u32(5),
  });
  EXPECT_EQ(d.to_bytes(), expected);
}

TEST(Descriptor, GetMatchesKeyBytesInEitherFormAndFindsTheFirst) {
  // "Nm  " stored as a long id of length 4, then twice as a code.
  const Bytes bytes = concat({
      head(3),
      long_id("Nm  "), ascii("long"), u32(1),
      code_id("warp"), ascii("long"), u32(2),
      code_id("warp"), ascii("long"), u32(3),
  });
  const auto d = Descriptor::from_bytes(bytes);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->items[0].first.form(), Id::Form::Long);
  EXPECT_EQ(d->get("Nm  ")->as<Value::Integer>()->value, 1);
  EXPECT_EQ(d->get("warp")->as<Value::Integer>()->value, 2);
  EXPECT_EQ(d->get("Nm "), nullptr);
  EXPECT_EQ(d->get("absent"), nullptr);
  EXPECT_EQ(d->get("warp")->as<Value::Double>(), nullptr);
  EXPECT_EQ(d->to_bytes(), bytes);
}

TEST(Descriptor, ABoolByteOtherThanZeroIsTrueAndWritesBackAsOne) {
  const auto d = Descriptor::from_bytes(concat({head(1), code_id("Vsbl"), ascii("bool"), {2}}));
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->get("Vsbl")->as<Value::Bool>()->value);
  EXPECT_EQ(d->to_bytes(), concat({head(1), code_id("Vsbl"), ascii("bool"), {1}}));
}

TEST(Descriptor, ALittleEndianReaderSwapsNumbersButNotCodes) {
  const Bytes bytes = {
      0, 0, 0, 0,                      // name: no units
      0, 0, 0, 0, 'n', 'u', 'l', 'l',  // class id code
      1, 0, 0, 0,                      // one item
      0, 0, 0, 0, 'O', 'p', 'c', 't',  // key code, in file order
      'U', 'n', 't', 'F', '#', 'P', 'r', 'c', 0, 0, 0, 0, 0, 0, 0x59, 0x40,  // 100.0
  };
  io::Reader r(bytes, true);
  const auto d = read_descriptor(r, 0);
  ASSERT_TRUE(d);
  EXPECT_TRUE(r.at_end());
  const auto* v = d->get("Opct")->as<Value::UnitFloat>();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->unit, (Code{'#', 'P', 'r', 'c'}));
  EXPECT_EQ(v->value, 100.0);
}

// A chain of `levels` objects, each the only item of its parent; the
// innermost has `inner_items` integer items. The innermost descriptor is
// read at depth 2 × levels.
Bytes nested_objects(int levels, std::uint32_t inner_items) {
  Bytes inner = head(inner_items);
  for (std::uint32_t i = 0; i < inner_items; ++i) {
    inner = concat({inner, code_id("Intg"), ascii("long"), u32(i)});
  }
  for (int i = 0; i < levels; ++i) inner = concat({head(1), code_id("Objc"), ascii("Objc"), inner});
  return inner;
}

// An item whose value is `levels` nested lists, the innermost holding
// `inner` integers. The innermost list is read at value depth `levels`.
Bytes nested_lists(int levels, std::uint32_t inner) {
  Bytes list = u32(inner);
  for (std::uint32_t i = 0; i < inner; ++i) list = concat({list, ascii("long"), u32(i)});
  for (int i = 1; i < levels; ++i) list = concat({u32(1), ascii("VlLs"), list});
  return concat({head(1), code_id("List"), ascii("VlLs"), list});
}

TEST(Descriptor, NestingStopsAtDepth64) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"empty descriptor at depth 64", nested_objects(32, 0), true},
      {"descriptor with an item at depth 64", nested_objects(32, 1), false},
      {"descriptor with an item at depth 62", nested_objects(31, 1), true},
      {"empty descriptor at depth 66", nested_objects(33, 0), false},
      {"empty list at depth 64", nested_lists(64, 0), true},
      {"list with an element at depth 64", nested_lists(64, 1), false},
      {"list with an element at depth 63", nested_lists(63, 1), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto d = Descriptor::from_bytes(c.bytes);
    if (c.ok) {
      ASSERT_TRUE(d) << d.error().message();
      EXPECT_EQ(d->to_bytes(), c.bytes);
    } else {
      ASSERT_FALSE(d);
      EXPECT_EQ(d.error().limit_id(), Limit::DescriptorNesting);
      EXPECT_EQ(d.error().message(), "limit exceeded: descriptor nesting too deep");
    }
  }
  // The item at depth 64 fails after its key, before its type code: what
  // follows the key is never read.
  Bytes cut = nested_objects(32, 0);
  cut.resize(cut.size() - 4);
  cut = concat({cut, u32(1), code_id("Intg"), {0xFF, 0xFF}});
  const auto d = Descriptor::from_bytes(cut);
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error().limit_id(), Limit::DescriptorNesting);
}

TEST(Descriptor, ReadErrorsOnShortAndHostileInput) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::string message;
  };
  Bytes hundred = head(1000000);
  hundred.resize(100);
  const std::vector<Case> cases = {
      {"nothing", {}, "unexpected end of data at offset 0 (needed 4 more bytes)"},
      {"cut name", concat({u32(2), {0, 'A'}}),
       "unexpected end of data at offset 4 (needed 2 more bytes)"},
      {"cut class code", concat({u32(0), u32(0), ascii("nu")}),
       "unexpected end of data at offset 8 (needed 2 more bytes)"},
      {"long class id past the end", concat({u32(0), u32(0xFFFFFFFF), ascii("ab")}),
       "unexpected end of data at offset 8 (needed 4294967293 more bytes)"},
      {"no item count", concat({u32(0), code_id("null")}),
       "unexpected end of data at offset 12 (needed 4 more bytes)"},
      {"a million items in 100 bytes", hundred,
       "unexpected end of data at offset 16 (needed 9999916 more bytes)"},
      {"item count beyond u32 items", concat({head(0xFFFFFFFF), Bytes(10)}),
       "unexpected end of data at offset 16 (needed 42949672940 more bytes)"},
      {"unknown type code",
       concat({head(1), code_id("Nm  "), ascii("Doub"), Bytes(8)}),
       "unsupported: descriptor OSType \"Doub\""},
      {"type code without its blank",
       concat({head(1), code_id("Nm  "), {'P', 't', 'h', 0}, Bytes(8)}),
       "unsupported: descriptor OSType \"Pth\\0\""},
      {"type code with escapes",
       concat({head(1), code_id("Nm  "), {'"', '\\', '\n', 0x1B}, Bytes(8)}),
       "unsupported: descriptor OSType \"\\\"\\\\\\n\\u{1b}\""},
      {"type code not UTF-8",
       concat({head(1), code_id("Nm  "), {'a', 0xFF, 0xC3, 0xA9}, Bytes(8)}),
       "unsupported: descriptor OSType \"a\xEF\xBF\xBD\xC3\xA9\""},
      {"unknown reference item",
       concat({head(1), code_id("null"), ascii("obj "), u32(1), ascii("Prop"), Bytes(8)}),
       "unsupported: reference item type \"Prop\""},
      {"reference count past the bytes",
       concat({head(1), code_id("null"), ascii("obj "), u32(3), Bytes(16)}),
       "unexpected end of data at offset 32 (needed 8 more bytes)"},
      {"list count past the bytes",
       concat({head(1), code_id("List"), ascii("VlLs"), u32(0x40000000), Bytes(4)}),
       "unexpected end of data at offset 32 (needed 4294967292 more bytes)"},
      {"unit floats count past the bytes",
       concat({head(1), code_id("Pts "), ascii("UnFl"), ascii("#Pxl"), u32(2), Bytes(15)}),
       "unexpected end of data at offset 36 (needed 1 more bytes)"},
      {"cut text",
       concat({head(1), code_id("Nm  "), ascii("TEXT"), u32(0x7FFFFFFF), Bytes(2)}),
       "unexpected end of data at offset 32 (needed 4294967292 more bytes)"},
      {"raw data longer than the bytes",
       concat({head(1), code_id("Data"), ascii("tdta"), u32(0xFFFFFFFF), Bytes(3)}),
       "unexpected end of data at offset 32 (needed 4294967292 more bytes)"},
      {"cut double", concat({head(1), code_id("Opct"), ascii("doub"), Bytes(7)}),
       "unexpected end of data at offset 28 (needed 1 more bytes)"},
      {"cut long key", concat({head(1), u32(9), ascii("layerX")}),
       "unexpected end of data at offset 20 (needed 3 more bytes)"},
      {"object array without its descriptor",
       concat({head(1), code_id("ObAr"), ascii("ObAr"), u32(2), Bytes(6)}),
       "unexpected end of data at offset 36 (needed 2 more bytes)"},
      {"trailing byte", concat({head(0), {0}}), "invalid data: trailing bytes after descriptor"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto d = Descriptor::from_bytes(c.bytes);
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().message(), c.message);
  }
}

TEST(Descriptor, ListsLongerThanTheReservedAheadGrowAsElementsArrive) {
  // 4096 elements are reserved ahead; one more and many more still read.
  for (const std::uint32_t n : {4096u, 4097u, 20000u}) {
    SCOPED_TRACE(n);
    Bytes bytes = concat({head(1), code_id("List"), ascii("VlLs"), u32(n)});
    for (std::uint32_t i = 0; i < n; ++i) {
      io::put_key(bytes, "long");
      io::put_u32(bytes, i);
    }
    const auto d = Descriptor::from_bytes(bytes);
    ASSERT_TRUE(d);
    const auto& values = d->get("List")->as<Value::List>()->values;
    ASSERT_EQ(values.size(), n);
    EXPECT_EQ(values.back().as<Value::Integer>()->value, static_cast<std::int32_t>(n - 1));
    EXPECT_EQ(d->to_bytes(), bytes);
  }
}

TEST(VersionedDescriptor, AcceptsOnlyVersion16AndReportsTheBytesUsed) {
  const Bytes body = head(0);
  const auto wrong = VersionedDescriptor::parse_prefix(concat({u32(15), body}));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().kind(), PsdError::InvalidData);
  EXPECT_EQ(wrong.error().message(), "invalid data: descriptor version 15, expected 16");

  const auto cut = VersionedDescriptor::parse_prefix(Bytes{0, 0, 0});
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().message(), "unexpected end of data at offset 0 (needed 1 more bytes)");

  // Bytes after the descriptor are allowed by parse_prefix, refused by from_bytes.
  const Bytes bytes = concat({u32(16), body, {0xAA}});
  const auto prefix = VersionedDescriptor::parse_prefix(bytes);
  ASSERT_TRUE(prefix);
  EXPECT_EQ(prefix->second, 4 + body.size());
  EXPECT_EQ(prefix->first.to_bytes(), Bytes(bytes.begin(), bytes.end() - 1));
  EXPECT_FALSE(Descriptor::from_bytes(Bytes(bytes.begin() + 4, bytes.end())));
}

TEST(Value, CopiesAreDeepAndCompareByContent) {
  const Descriptor d = every_kind();
  Descriptor copy = d;
  EXPECT_EQ(copy, d);
  copy.items[1].second = Value::Double{0.5};
  EXPECT_NE(copy, d);
  EXPECT_EQ(d.get("Objc")->kind(), Value::Kind::Object);
  // NaN compares unequal to itself, as numbers do.
  const Value nan = Value::Double{std::numeric_limits<double>::quiet_NaN()};
  EXPECT_NE(nan, nan);
}

}  // namespace
}  // namespace marblewick_psd::descriptor
