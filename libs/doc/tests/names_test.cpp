// Generated layer names: next_layer_name in both naming languages and
// copy_name, each over a small table of trees.

#include "libs/doc/document.hpp"
#include "libs/doc/naming_language.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <thread>
#include <vector>

namespace marblewick_doc {
namespace {

using marblewick_color::ColorMode;
using marblewick_color::SampleType;

Document with_names(const std::vector<std::string>& names) {
  Document doc = Document::new_("d", 1, 1, ColorMode::Rgb, SampleType::U8);
  // Half of them inside a group, so the whole tree counts.
  Group group;
  for (std::size_t i = 0; i < names.size(); ++i) {
    Layer layer = Layer::raster(names[i], {ColorMode::Rgb, SampleType::U8, true});
    if (i % 2) {
      group.children.push_back(std::move(layer));
    } else {
      doc.layers.push_back(std::move(layer));
    }
  }
  doc.layers.push_back(Layer::new_("group", std::move(group)));
  return doc;
}

TEST(NamesNextLayerName, AcrossNamingLanguages) {
  struct Case {
    std::vector<std::string> names;
    std::string base;
    std::string english;
    std::string arabic;
  };
  const Case cases[] = {
      {{"Layer 1", "طبقة 2"}, "Layer", "Layer 3", "طبقة 3"},
      {{"Layer 1", "طبقة 2"}, "طبقة", "Layer 3", "طبقة 3"},
      {{}, "Layer", "Layer 1", "طبقة 1"},
      {{"Layer 2"}, "Layer", "Layer 1", "طبقة 1"},
      {{"layer 1", "Layer 1 "}, "Layer", "Layer 1", "طبقة 1"},  // exact, whole names
      {{"Shape 2"}, "Shape", "Shape 1", "Shape 1"},
      {{"Shape 1", "Shape 2", "Shape 3"}, "Shape", "Shape 4", "Shape 4"},
      {{"Layer 1"}, "Layer ", "Layer  1", "Layer  1"},  // not the generic base
      {{"", " 1"}, "", " 2", " 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    const Document doc = with_names(c.names);
    {
      auto english = layer_names::arabic().scoped(false);
      EXPECT_EQ(doc.next_layer_name(c.base), c.english);
    }
    auto arabic = layer_names::arabic().scoped(true);
    EXPECT_EQ(doc.next_layer_name(c.base), c.arabic);
  }
}

TEST(NamesNextLayerName, LanguageIsPerThreadAndSetFromACode) {
  const Document doc = with_names({});
  struct Case {
    std::string_view code;
    bool arabic;
  };
  for (const Case& c : {Case{"ar", true}, Case{"AR-eg", true}, Case{"ar_SA", true},
                        Case{"en", false}, Case{"", false}, Case{"arn", false}, Case{"a", false}}) {
    layer_names::set_current(c.code);
    EXPECT_EQ(layer_names::arabic().get(), c.arabic) << c.code;
  }
  layer_names::set_current("ar");
  EXPECT_EQ(doc.next_layer_name("Layer"), "طبقة 1");
  std::string other;
  std::thread([&] { other = doc.next_layer_name("Layer"); }).join();
  EXPECT_EQ(other, "Layer 1");  // another thread keeps its own setting
  layer_names::set_current("en");
}

TEST(NamesCopyName, Table) {
  struct Case {
    std::vector<std::string> names;
    std::string copied;
    std::string want;
  };
  const Case cases[] = {
      {{"Layer 1"}, "Layer 1", "Layer 1 copy"},
      {{"Layer 1", "Layer 1 copy"}, "Layer 1 copy", "Layer 1 copy 2"},
      {{"Layer 1", "Layer 1 copy", "Layer 1 copy 2"}, "Layer 1 copy 2", "Layer 1 copy 3"},
      {{"Layer 1", "Layer 1 copy 2"}, "Layer 1 copy 2", "Layer 1 copy"},  // freed again
      {{"Vurer copy 7"}, "Vurer copy 7", "Vurer copy"},
      {{"Vurer copy 7a"}, "Vurer copy 7a", "Vurer copy 7a copy"},
      {{"copy"}, "copy", "copy copy"},
      {{"A copy "}, "A copy ", "A copy  copy"},  // a space with nothing after it
      {{"A copy x copy"}, "A copy x copy", "A copy x copy 2"},  // only the last occurrence
      {{"A Copy"}, "A Copy", "A Copy copy"},  // case-sensitive
      {{"A copy", "A copy 2", "A copy 3"}, "A copy", "A copy 4"},
      {{"Ü copy ٣"}, "Ü copy ٣", "Ü copy ٣ copy"},  // ASCII digits only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copied);
    EXPECT_EQ(with_names(c.names).copy_name(c.copied), c.want);
  }
}


TEST(NamesLanguage, AutoKeepsPinAndAllocate) {
  layer_names::Saved saved;
  layer_names::set_current("ar");
  layer_names::set_current("AUTO");
  EXPECT_TRUE(layer_names::arabic().get());
  EXPECT_EQ(layer_names::allocate(), "طبقة 1");
  for (std::string_view code : {"arab", "ara", "fr-CA", ""}) {
    layer_names::set_current(code);
    EXPECT_FALSE(layer_names::arabic().get()) << code;
  }
  EXPECT_EQ(layer_names::allocate(), "Layer 1");

  layer_names::set_pinned(true);
  layer_names::set_unless_pinned("ar");
  EXPECT_FALSE(layer_names::arabic().get());
  layer_names::set_pinned(false);
  layer_names::set_unless_pinned("ar");
  EXPECT_TRUE(layer_names::arabic().get());
}

TEST(NamesLanguage, SavedRestoresBothFlags) {
  layer_names::set_current("en");
  {
    layer_names::Saved saved;
    layer_names::set_pinned(true);
    layer_names::set_current("ar");
  }
  EXPECT_FALSE(layer_names::pinned());
  EXPECT_FALSE(layer_names::arabic().get());
}

TEST(NamesLanguage, DialogName) {
  const struct {
    const char* dialog;
    const char* params;
    const char* after;
  } cases[] = {
      {R"({"name":"Layer 3","__proposedName":"Layer 3"})", "{}", "{}"},
      {R"({"name":"Layer 3","__proposedName":"Layer 3","__nameEdited":true})", "{}",
       R"({"name":"Layer 3"})"},
      {R"({"name":"   "})", "{}", "{}"},
      {R"({"name":""})", "{}", "{}"},
      {R"({"name":" Sky"})", "{}", R"({"name":" Sky"})"},
      {R"({"name":"Sky","__proposedName":3})", "{}", R"({"name":"Sky"})"},
      {R"({"name":7})", "{}", "{}"},
      {R"({"name":"Sky"})", "[1]", "[1]"},
  };
  for (const auto& c : cases) {
    nlohmann::json params = nlohmann::json::parse(c.params);
    layer_names::apply_dialog_name(nlohmann::json::parse(c.dialog), params);
    EXPECT_EQ(params, nlohmann::json::parse(c.after)) << c.dialog;
  }
}

}  // namespace
}  // namespace marblewick_doc
