// One-value wrappers written as their value alone: ids are bare numbers in
// records, lists and optionals, and read back with the wrapped type's errors.
#include "libs/base/json/fields.hpp"
#include "libs/base/json/read.hpp"
#include "libs/base/json/walk.hpp"
#include "libs/base/json/write.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace marblewick_base::json {
namespace {

struct Id {
  std::uint64_t value = 0;
  static constexpr bool json_transparent = true;
  bool operator==(const Id&) const = default;
};

struct Ratio {
  float value = 0.0f;
  static constexpr bool json_transparent = true;
  bool operator==(const Ratio&) const = default;
};

struct Holder {
  Id layer;
  std::vector<Id> members;
  std::optional<Id> parent;
  Ratio share;
  bool operator==(const Holder&) const = default;

  static constexpr std::string_view json_name = "Holder";
  static constexpr auto fields() {
    return marblewick_base::json::Fields{
        required("layer", &Holder::layer),
        with_default("members", &Holder::members),
        optional("parent", &Holder::parent),
        with_default("share", &Holder::share),
    };
  }
};

TEST(JsonTransparent, WrittenAsTheBareValue) {
  const Holder h{Id{7}, {Id{1}, Id{18446744073709551615u}}, std::nullopt, Ratio{0.1f}};
  EXPECT_EQ(to_text(h, Layout::Compact),
            R"({"layer":7,"members":[1,18446744073709551615],"parent":null,"share":0.1})");
  EXPECT_EQ(to_value(h).dump(),
            R"({"layer":7,"members":[1,18446744073709551615],"parent":null,"share":0.10000000149011612})");
  EXPECT_EQ(read<Holder>(to_value(h)), h);
}

TEST(JsonTransparent, ReadWithTheWrappedTypesErrors) {
  struct Case {
    const char* text;
    const char* outcome;
  };
  const Case cases[] = {
      {R"({"layer":3,"parent":4})", "ok"},
      {R"({"layer":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"layer":3.0})", "invalid type: floating point `3.0`, expected u64"},
      {R"({"layer":{"value":3}})", "invalid type: map, expected u64"},
      {R"({"layer":1,"members":[2,"x"]})", "invalid type: string \"x\", expected u64"},
      {R"({"layer":1,"share":null})", "invalid type: null, expected f32"},
      {R"({"members":[]})", "missing field `layer`"},
  };
  for (const auto& c : cases) {
    const auto result = read<Holder>(nlohmann::json::parse(c.text));
    EXPECT_EQ(result ? std::string("ok") : result.error(), c.outcome) << c.text;
  }
}

TEST(JsonTransparent, NumberWalkNamesTheField) {
  const Holder h{Id{1}, {}, Id{2}, Ratio{std::numeric_limits<float>::infinity()}};
  std::string found;
  walk_numbers(h, [&](std::string_view path, const Number& n) -> std::optional<std::string> {
    if (is_finite(n)) return std::nullopt;
    found = std::string(path);
    return found;
  });
  EXPECT_EQ(found, "share");
}

// A nested record read from JSON starts from its own defaults, not from the
// value its owner initialised the member to.
struct Named {
  std::string name;
  std::uint16_t size = 12;
  bool operator==(const Named&) const = default;
  static constexpr std::string_view json_name = "Named";
  static constexpr auto fields() {
    return marblewick_base::json::Fields{with_default("name", &Named::name), with_default("size", &Named::size)};
  }
};

struct Owner {
  Named basic{"Basic Paragraph", 30};
  static constexpr std::string_view json_name = "Owner";
  static constexpr auto fields() { return marblewick_base::json::Fields{required("basic", &Owner::basic)}; }
};

TEST(JsonNestedDefaults, AbsentFieldsTakeTheNestedRecordsOwnDefaults) {
  const auto from_object = read<Owner>(nlohmann::json::parse(R"({"basic":{"size":9}})"));
  ASSERT_TRUE(from_object);
  EXPECT_EQ(from_object->basic, (Named{"", 9}));
  const auto from_array = read<Owner>(nlohmann::json::parse(R"({"basic":[]})"));
  ASSERT_TRUE(from_array);
  EXPECT_EQ(from_array->basic, (Named{"", 12}));
}

}  // namespace
}  // namespace marblewick_base::json
