#include "libs/affinity/stream.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <functional>

#include "libs/affinity/tests/stream_fixture.hpp"

namespace marblewick_affinity::stream {
namespace {

using testing::StreamWriter;

Error parse_error(const std::vector<std::byte>& bytes) {
  auto s = parse(bytes);
  EXPECT_FALSE(s.has_value());
  return s ? Error{} : s.error();
}

// Runs `body` on a thread with a 2 MiB stack, as job threads have.
void on_small_stack(std::function<void()> body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 2u << 20);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &body), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(AffinityStream, HeadLengths) {
  StreamWriter v1;
  EXPECT_EQ(v1.bytes().size(), 12u);
  EXPECT_EQ(parse_error(v1.bytes()), Error::damaged("truncated data"));
  v1.end();
  auto s = parse(v1.bytes());
  ASSERT_TRUE(s) << s.error().message();
  ASSERT_EQ(s->objects().size(), 1u);
  EXPECT_EQ(s->objects()[0].class_tag(), tag("Root"));
  EXPECT_EQ(s->objects()[0].origin(), 0);
  EXPECT_EQ(s->objects()[0].chain(), std::vector<Tag>{tag("Root")});
  EXPECT_TRUE(s->objects()[0].fields().empty());

  StreamWriter v2(2);
  v2.mutable_bytes().resize(15);
  EXPECT_EQ(parse_error(v2.bytes()), Error::damaged("truncated data"));
  StreamWriter v2ok(2);
  v2ok.end().raw({0xAA, 0xBB});  // bytes after the root body are ignored
  EXPECT_TRUE(parse(v2ok.bytes()));

  StreamWriter v3(3);
  v3.mutable_bytes().resize(6);
  EXPECT_EQ(parse_error(v3.bytes()), Error::unsupported("document stream version"));
  auto bad = v1.bytes();
  bad[3] = std::byte{0x41};
  EXPECT_EQ(parse_error(bad), Error::damaged("document stream signature"));
  bad.resize(3);
  EXPECT_EQ(parse_error(bad), Error::damaged("truncated data"));
}

TEST(AffinityStream, ScalarForms) {
  StreamWriter w;
  w.field(1, "u8__").n(200, 1);
  w.field(4, "u64_").n(~std::uint64_t{0}, 8);
  w.field(5, "i8__").n(0xFE, 1);
  w.field(8, "i64_").n(std::uint64_t(-5), 8);
  w.field(9, "f32_").n(0x3DCCCCCD, 4);  // 0.1f
  w.field(10, "f64_").n(0x3FF8000000000000, 8);  // 1.5
  w.field(22, "ints").n(std::uint32_t(-1), 4).n(2, 4).n(3, 4);
  w.field(31, "fl32").n(0x3F800000, 4).n(0x40000000, 4);
  w.field(41, "bool").n(2, 1);
  w.field(42, "pair").n(3, 2).n(9, 2);
  w.field(43, "text").n(3, 4).text("a\xff" "b");
  w.field(44, "byts").n(2, 2).raw({7, 8});
  w.field(45, "blob").n(1, 4).raw({9});
  w.field(47, "u32_").n(70000, 4);
  w.field(51, "entr").n(0, 4).n(4, 4).text("t/01");
  w.field(55, "fix3").raw({1, 2, 3});
  w.field(117, "flag").n(0, 2).n(2, 1).raw({0x01, 0x80});
  w.field(117, "flg0").n(0, 2).n(0, 1);
  w.end();
  auto s = parse(w.bytes());
  ASSERT_TRUE(s) << s.error().message();
  const Object& root = s->objects()[0];
  EXPECT_EQ(root.get(tag("u8__"))->as_uint(), 200u);
  EXPECT_EQ(root.get(tag("u64_"))->as_uint(), ~std::uint64_t{0});
  EXPECT_EQ(root.get(tag("i8__"))->as_int(), -2);
  EXPECT_EQ(root.get(tag("i64_"))->as_int(), -5);
  EXPECT_EQ(root.get(tag("f32_"))->as_float(), double(0.1f));
  EXPECT_EQ(root.get(tag("f64_"))->as_float(), 1.5);
  const auto ints = *root.get(tag("ints"))->as_int_list();
  EXPECT_EQ(std::vector<std::int64_t>(ints.begin(), ints.end()), (std::vector<std::int64_t>{-1, 2, 3}));
  const auto fl = *root.get(tag("fl32"))->as_float_list();
  EXPECT_EQ(std::vector<double>(fl.begin(), fl.end()), (std::vector<double>{1, 2}));
  EXPECT_EQ(root.get(tag("bool"))->as_bool(), true);
  EXPECT_EQ(root.get(tag("pair"))->as_pair(), (Pair{3, 9}));
  EXPECT_EQ(root.get(tag("text"))->as_text(), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(root.get(tag("byts"))->as_bytes()->size(), 2u);
  EXPECT_EQ(root.get(tag("blob"))->type(), Value::Type::Blob);
  EXPECT_EQ(root.get(tag("u32_"))->as_uint(), 70000u);
  EXPECT_EQ(root.get(tag("entr"))->as_entry_name(), "t/01");
  EXPECT_EQ(root.get(tag("fix3"))->as_bytes()->size(), 3u);
  EXPECT_EQ(root.get(tag("flag"))->as_flags(), 0x8001u);
  EXPECT_EQ(root.get(tag("flg0"))->as_flags(), 0u);
  EXPECT_EQ(s->f64(0, "f64_"), 1.5);
  EXPECT_EQ(s->f64(0, "u8__"), std::nullopt);  // integers are not converted
  EXPECT_EQ(s->boolean(0, "bool"), true);
  EXPECT_EQ(s->boolean(7, "bool"), std::nullopt);
}

TEST(AffinityStream, NonFiniteFloatsCountAsMissing) {
  StreamWriter w;
  w.field(10, "nan_").n(0x7FF8000000000000, 8);
  w.field(9, "inf_").n(0x7F800000, 4);
  w.end();
  auto s = parse(w.bytes());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->f64(0, "nan_"), std::nullopt);
  EXPECT_EQ(s->f64(0, "inf_"), std::nullopt);
}

TEST(AffinityStream, FieldErrors) {
  struct Case {
    const char* what;
    std::function<void(StreamWriter&)> body;
    Error error;
  };
  const Case cases[] = {
      {"code 11", [](StreamWriter& w) { w.field(11, "xxxx"); }, Error::unsupported("unknown field type in document stream")},
      {"code 26", [](StreamWriter& w) { w.field(26, "xxxx"); }, Error::unsupported("unknown field type in document stream")},
      {"code 118", [](StreamWriter& w) { w.field(118, "xxxx"); }, Error::unsupported("unknown field type in document stream")},
      {"array of 11 with one", [](StreamWriter& w) { w.field(0x80 | 11, "xxxx").n(1, 4).n(0, 1); },
       Error::unsupported("unknown field type in document stream")},
      {"flags of 9", [](StreamWriter& w) { w.field(117, "xxxx").n(0, 2).n(9, 1); }, Error::damaged("flags wider than 64 bits")},
      {"array of blobs", [](StreamWriter& w) { w.field(0x80 | 45, "xxxx"); }, Error::damaged("array of an unarrayable type")},
      {"array of entries", [](StreamWriter& w) { w.field(0x80 | 51, "xxxx"); }, Error::damaged("array of an unarrayable type")},
      {"array of flags", [](StreamWriter& w) { w.field(0x80 | 117, "xxxx"); }, Error::damaged("array of an unarrayable type")},
      {"array too long", [](StreamWriter& w) { w.field(0x80 | 3, "xxxx").n(3, 4).n(0, 8).end(); },
       Error::damaged("array longer than its data")},
      {"byte strings of 0", [](StreamWriter& w) { w.field(0x80 | 44, "xxxx").n(0, 4).n(0, 2).end(); },
       Error::damaged("array longer than its data")},
      {"text past the end", [](StreamWriter& w) { w.field(43, "xxxx").n(100, 4).end(); }, Error::damaged("truncated data")},
      {"no end byte", [](StreamWriter& w) { w.field(1, "xxxx").n(1, 1); }, Error::damaged("truncated data")},
      {"inline marker", [](StreamWriter& w) { w.field(50, "xxxx").n(5, 1).end(); }, Error::damaged("object marker")},
      {"object marker", [](StreamWriter& w) { w.field(49, "xxxx").n(3, 1).end(); }, Error::damaged("object marker")},
      {"undefined", [](StreamWriter& w) { w.field(49, "xxxx").n(2, 1).n(5, 4).end(); },
       Error::damaged("reference to an undefined object")},
      {"class chain", [](StreamWriter& w) { w.field(49, "xxxx").n(1, 1).n(5, 4).n(3, 1).end(); },
       Error::damaged("object class chain")},
      {"defined twice",
       [](StreamWriter& w) {
         w.field(49, "aaaa").n(1, 1).n(5, 4).n(2, 1).end();
         w.field(49, "bbbb").n(1, 1).n(5, 4).n(2, 1).end();
         w.end();
       },
       Error::damaged("object defined twice")},
      {"object in untagged body", [](StreamWriter& w) { w.field(48, "xxxx").n(49, 1).n(0, 1).end().end(); },
       Error::damaged("object without a field tag")},
      {"inline in untagged body", [](StreamWriter& w) { w.field(48, "xxxx").n(50, 1).n(0, 1).end().end(); },
       Error::damaged("object without a field tag")},
  };
  for (const Case& c : cases) {
    StreamWriter w;
    c.body(w);
    EXPECT_EQ(parse_error(w.bytes()), c.error) << c.what;
  }
}

TEST(AffinityStream, ArrayForms) {
  StreamWriter w;
  w.field(0x80 | 11, "empt").n(0, 4);
  // The count is tested at a byte per element: the later fields supply them.
  w.field(0x80 | 41, "bits").n(10, 4).raw({0x05, 0x02});
  w.field(0x80 | 42, "prs_").n(2, 4).n(9, 2).n(1, 2).n(2, 2);
  w.field(0x80 | 43, "txts").n(0, 4).n(2, 4).n(1, 4).text("x").n(0, 4);
  w.field(0x80 | 44, "byts").n(2, 4).n(3, 2).raw({1, 2, 3, 4, 5, 6});
  w.field(0x80 | 2, "u16s").n(2, 4).n(1, 2).n(65535, 2);
  w.field(0x80 | 50, "inls").n(2, 4).tag("Inln").n(0, 2).n(1, 1).field(1, "valu").n(4, 1).end().n(0, 1);
  w.end();
  auto s = parse(w.bytes());
  ASSERT_TRUE(s) << s.error().message();
  const Object& root = s->objects()[0];
  EXPECT_EQ(root.get(tag("empt"))->as_array()->size(), 0u);
  const auto bits = *root.get(tag("bits"))->as_array();
  ASSERT_EQ(bits.size(), 10u);
  std::string pattern;
  for (const Value& v : bits) pattern += *v.as_bool() ? '1' : '0';
  EXPECT_EQ(pattern, "1010000001");
  const auto pairs = *root.get(tag("prs_"))->as_array();
  EXPECT_EQ(pairs[1].as_pair(), (Pair{2, 9}));
  const auto texts = *root.get(tag("txts"))->as_array();
  EXPECT_EQ(texts[0].as_text(), "x");
  EXPECT_EQ(texts[1].as_text(), "");
  EXPECT_EQ(root.get(tag("byts"))->as_array()->size(), 2u);
  EXPECT_EQ((*root.get(tag("u16s"))->as_array())[1].as_uint(), 65535u);
  const auto inls = s->objs(0, "inls");
  ASSERT_EQ(inls.size(), 1u);
  const Object& inl = s->objects()[inls[0]];
  EXPECT_EQ(inl.class_tag(), tag("Inln"));
  EXPECT_EQ(inl.origin(), 2);
  EXPECT_EQ(inl.get(tag("valu"))->as_uint(), 4u);
  EXPECT_TRUE(s->objs(0, "u16s").empty());
}

TEST(AffinityStream, RepeatedTagsFindTheFirst) {
  StreamWriter w;
  w.field(1, "dupl").n(1, 1).field(1, "dupl").n(2, 1).end();
  auto s = parse(w.bytes());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->objects()[0].get(tag("dupl"))->as_uint(), 1u);
  EXPECT_EQ(s->objects()[0].fields().size(), 2u);
}

TEST(AffinityStream, DefinitionsAndReferences) {
  StreamWriter w;
  // Object 5: two levels "Base" and "Mid", then final class "Leaf"; its own
  // body refers to itself.
  w.field(49, "objt").n(1, 1).n(5, 4);
  w.n(0, 1).tag("Base").n(0, 2).field(1, "base").n(1, 1).end();
  w.n(0, 1).tag("Midl").n(0, 2).field(48, "strc").n(3, 1).n(7, 4).end().end();
  w.n(1, 1).tag("Leaf").field(49, "self").n(2, 1).n(5, 4).end();
  w.field(49, "agan").n(2, 1).n(5, 4);
  w.field(49, "none").n(0, 1);
  w.field(0x80 | 49, "list").n(3, 4).n(0, 1).n(2, 1).n(5, 4).n(0, 1);
  w.end();
  auto s = parse(w.bytes());
  ASSERT_TRUE(s) << s.error().message();
  const auto defined = s->obj(0, "objt");
  ASSERT_TRUE(defined);
  const Object& o = s->objects()[*defined];
  EXPECT_EQ(o.class_tag(), tag("Base"));
  EXPECT_EQ(o.origin(), 1);
  EXPECT_EQ(o.chain(), (std::vector<Tag>{tag("Base"), tag("Midl"), tag("Leaf")}));
  ASSERT_EQ(o.fields().size(), 3u);  // earlier levels first
  EXPECT_EQ(o.fields()[0].tag, tag("base"));
  EXPECT_EQ(s->obj(*defined, "self"), defined);
  // The untagged structure takes its level's class and has tag-0 fields.
  const Object& strc = s->objects()[*s->obj(*defined, "strc")];
  EXPECT_EQ(strc.class_tag(), tag("Midl"));
  EXPECT_EQ(strc.origin(), 3);
  ASSERT_EQ(strc.fields().size(), 1u);
  EXPECT_EQ(strc.fields()[0].tag, 0u);
  EXPECT_EQ(strc.get(0), nullptr);
  EXPECT_EQ(s->obj(0, "agan"), defined);
  EXPECT_EQ(s->obj(0, "none"), std::nullopt);
  EXPECT_EQ(s->objs(0, "list"), std::vector<std::uint32_t>{*defined});
  EXPECT_EQ(s->obj(0, "miss"), std::nullopt);
  EXPECT_TRUE(s->objs(99, "list").empty());
}

TEST(AffinityStream, ForwardReferenceFails) {
  StreamWriter w;
  w.field(49, "frst").n(2, 1).n(8, 4);
  w.field(49, "scnd").n(1, 1).n(8, 4).n(2, 1).end();
  w.end();
  EXPECT_EQ(parse_error(w.bytes()), Error::damaged("reference to an undefined object"));
}

TEST(AffinityStream, ObjectArraysInsideUntaggedStructures) {
  StreamWriter w;
  w.field(48, "strc").n(0x80 | 49, 1).n(1, 4).n(1, 1).n(3, 4).n(2, 1).end().end();
  w.end();
  auto s = parse(w.bytes());
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_EQ(s->objects()[*s->obj(0, "strc")].class_tag(), tag("Root"));
}

TEST(AffinityStream, ClassChainOf64Levels) {
  for (int levels : {64, 65}) {
    StreamWriter w;
    w.field(49, "objt").n(1, 1).n(1, 4);
    for (int i = 0; i < levels; ++i) w.n(0, 1).tag("Levl").n(0, 2).end();
    w.n(2, 1).end().end();
    auto s = parse(w.bytes());
    if (levels == 64) {
      ASSERT_TRUE(s) << s.error().message();
      EXPECT_EQ(s->objects()[1].chain().size(), 64u);
    } else {
      EXPECT_EQ(s.error(), Error::limit("object class chain too long"));
    }
  }
}


TEST(AffinityStream, NestingLimitOnASmallStack) {
  // Tagged bodies: definitions, inline objects, or the two alternately.
  auto deep = [](int bodies, int mode) {
    StreamWriter w;
    for (int i = 1; i < bodies; ++i) {
      const bool inline_object = mode == 0 ? i % 2 == 1 : mode == 1;
      if (inline_object) {
        w.field(50, "next").n(1, 1).tag("Inln").n(0, 2);
      } else {
        w.field(49, "next").n(1, 1).n(i, 4).n(2, 1);
      }
    }
    for (int i = 0; i < bodies; ++i) w.end();
    return w.bytes();
  };
  on_small_stack([&] {
    for (int mode : {0, 1, 2}) {
      auto ok = parse(deep(384, mode));
      EXPECT_TRUE(ok) << mode << ": " << ok.error().message();
      EXPECT_EQ(parse_error(deep(385, mode)), Error::limit("objects nested too deeply")) << mode;
    }
  });
  // Untagged structures count as bodies too.
  StreamWriter w;
  w.field(48, "strc");
  for (int i = 2; i < 385; ++i) w.n(48, 1);
  for (int i = 0; i < 385; ++i) w.end();
  EXPECT_EQ(parse_error(w.bytes()), Error::limit("objects nested too deeply"));
}

TEST(AffinityStream, ValueCountLimit) {
  StreamWriter w;
  w.field(0x80 | 1, "many").n(kMaxValues, 4);  // one field plus the elements
  w.mutable_bytes().resize(w.bytes().size() + kMaxValues + 1);
  EXPECT_EQ(parse_error(w.bytes()), Error::limit("too many values in the document stream"));
  StreamWriter ok;
  ok.field(0x80 | 1, "many").n(kMaxValues - 1, 4);
  ok.mutable_bytes().resize(ok.bytes().size() + kMaxValues - 1);
  ok.end();
  EXPECT_TRUE(parse(ok.bytes()));
}

}  // namespace
}  // namespace marblewick_affinity::stream
