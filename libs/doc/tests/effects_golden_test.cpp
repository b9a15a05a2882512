// Golden texts of both writers for every effect kind: the document writer
// keeps field order, the value tree holds keys in byte order.

#include "libs/doc/tests/effects_samples.hpp"

#include <gtest/gtest.h>

namespace marblewick_doc::effects::testing {
namespace {

struct Golden {
  std::string_view document;
  std::string_view tree;
};

// One per kind, in kind order, for the effects of one_of_each_kind().
const Golden kGoldens[] = {
    {R"({"DropShadow":{"common":{"enabled":true,"blend":"Multiply","opacity":0.75},"color":{"mode":"Rgb","c":[1.0,0.0,0.0,0.0],"alpha":1.0},"angle":120.0,"use_global_light":true,"distance":5.0,"spread":0.25,"size":10.0,"contour":"Linear","anti_alias":true,"noise":0.0,"knocks_out":false}})",
     R"({"DropShadow":{"angle":120.0,"anti_alias":true,"color":{"alpha":1.0,"c":[1.0,0.0,0.0,0.0],"mode":"Rgb"},"common":{"blend":"Multiply","enabled":true,"opacity":0.75},"contour":"Linear","distance":5.0,"knocks_out":false,"noise":0.0,"size":10.0,"spread":0.25,"use_global_light":true}})"},
    {R"({"InnerShadow":{"common":{"enabled":true,"blend":"Multiply","opacity":0.75},"color":{"mode":"Rgb","c":[1.0,0.0,0.0,0.0],"alpha":1.0},"angle":120.0,"use_global_light":true,"distance":5.0,"spread":0.25,"size":10.0,"contour":"Linear","anti_alias":true,"noise":0.0,"knocks_out":false}})",
     R"({"InnerShadow":{"angle":120.0,"anti_alias":true,"color":{"alpha":1.0,"c":[1.0,0.0,0.0,0.0],"mode":"Rgb"},"common":{"blend":"Multiply","enabled":true,"opacity":0.75},"contour":"Linear","distance":5.0,"knocks_out":false,"noise":0.0,"size":10.0,"spread":0.25,"use_global_light":true}})"},
    {R"({"OuterGlow":{"common":{"enabled":true,"blend":"Multiply","opacity":0.75},"paint":{"Color":{"mode":"Rgb","c":[0.0,0.0,1.0,0.0],"alpha":0.5}},"technique":"Softer","spread":0.25,"size":8.0,"contour":{"Custom":{"name":"Ring","points":[{"input":0.0,"output":0.0},{"input":0.5,"output":1.0},{"input":1.0,"output":0.0}],"corners":[false,true]}},"anti_alias":false,"range":0.5,"jitter":0.0,"noise":0.0,"source":"Edge"}})",
     R"({"OuterGlow":{"anti_alias":false,"common":{"blend":"Multiply","enabled":true,"opacity":0.75},"contour":{"Custom":{"corners":[false,true],"name":"Ring","points":[{"input":0.0,"output":0.0},{"input":0.5,"output":1.0},{"input":1.0,"output":0.0}]}},"jitter":0.0,"noise":0.0,"paint":{"Color":{"alpha":0.5,"c":[0.0,0.0,1.0,0.0],"mode":"Rgb"}},"range":0.5,"size":8.0,"source":"Edge","spread":0.25,"technique":"Softer"}})"},
    {R"({"InnerGlow":{"common":{"enabled":true,"blend":"Multiply","opacity":0.75},"paint":{"Color":{"mode":"Rgb","c":[0.0,0.0,1.0,0.0],"alpha":0.5}},"technique":"Softer","spread":0.25,"size":8.0,"contour":{"Custom":{"name":"Ring","points":[{"input":0.0,"output":0.0},{"input":0.5,"output":1.0},{"input":1.0,"output":0.0}],"corners":[false,true]}},"anti_alias":false,"range":0.5,"jitter":0.0,"noise":0.0,"source":"Edge"}})",
     R"({"InnerGlow":{"anti_alias":false,"common":{"blend":"Multiply","enabled":true,"opacity":0.75},"contour":{"Custom":{"corners":[false,true],"name":"Ring","points":[{"input":0.0,"output":0.0},{"input":0.5,"output":1.0},{"input":1.0,"output":0.0}]}},"jitter":0.0,"noise":0.0,"paint":{"Color":{"alpha":0.5,"c":[0.0,0.0,1.0,0.0],"mode":"Rgb"}},"range":0.5,"size":8.0,"source":"Edge","spread":0.25,"technique":"Softer"}})"},
    {R"({"Stroke":{"common":{"enabled":true,"blend":"Multiply","opacity":0.75},"size":3.0,"position":"Center","paint":{"Pattern":{"name":"Dots","id":"p-1","scale":1.5}},"overprint":true}})",
     R"({"Stroke":{"common":{"blend":"Multiply","enabled":true,"opacity":0.75},"overprint":true,"paint":{"Pattern":{"id":"p-1","name":"Dots","scale":1.5}},"position":"Center","size":3.0}})"},
    {R"({"ColorOverlay":{"common":{"enabled":true,"blend":"Multiply","opacity":0.75},"color":{"mode":"Rgb","c":[1.0,0.0,0.0,0.0],"alpha":1.0}}})",
     R"({"ColorOverlay":{"color":{"alpha":1.0,"c":[1.0,0.0,0.0,0.0],"mode":"Rgb"},"common":{"blend":"Multiply","enabled":true,"opacity":0.75}}})"},
    {R"({"GradientOverlay":{"common":{"enabled":true,"blend":"Multiply","opacity":0.75},"gradient":{"stops":[[0.0,{"mode":"Rgb","c":[0.0,0.0,0.0,0.0],"alpha":1.0}],[1.0,{"mode":"Rgb","c":[1.0,1.0,1.0,0.0],"alpha":1.0}]],"opacity_stops":[],"style":"Linear","angle":90.0,"scale":1.0,"reverse":false,"align":true,"offset":[0.0,0.0]},"dither":true}})",
     R"({"GradientOverlay":{"common":{"blend":"Multiply","enabled":true,"opacity":0.75},"dither":true,"gradient":{"align":true,"angle":90.0,"offset":[0.0,0.0],"opacity_stops":[],"reverse":false,"scale":1.0,"stops":[[0.0,{"alpha":1.0,"c":[0.0,0.0,0.0,0.0],"mode":"Rgb"}],[1.0,{"alpha":1.0,"c":[1.0,1.0,1.0,0.0],"mode":"Rgb"}]],"style":"Linear"}}})"},
    {R"({"PatternOverlay":{"common":{"enabled":true,"blend":"Multiply","opacity":0.75},"name":"Dots","id":"","scale":1.0,"angle":0.0,"link":true,"phase":[0.0,0.0]}})",
     R"({"PatternOverlay":{"angle":0.0,"common":{"blend":"Multiply","enabled":true,"opacity":0.75},"id":"","link":true,"name":"Dots","phase":[0.0,0.0],"scale":1.0}})"},
    {R"({"Satin":{"common":{"enabled":true,"blend":"Multiply","opacity":0.75},"color":{"mode":"Rgb","c":[1.0,0.0,0.0,0.0],"alpha":1.0},"angle":45.0,"distance":4.0,"size":6.0,"contour":"Linear","anti_alias":true,"invert":false}})",
     R"({"Satin":{"angle":45.0,"anti_alias":true,"color":{"alpha":1.0,"c":[1.0,0.0,0.0,0.0],"mode":"Rgb"},"common":{"blend":"Multiply","enabled":true,"opacity":0.75},"contour":"Linear","distance":4.0,"invert":false,"size":6.0}})"},
    {R"({"BevelEmboss":{"enabled":true,"style":"InnerBevel","technique":"ChiselHard","depth":1.0,"up":true,"size":5.0,"soften":0.0,"angle":120.0,"altitude":30.0,"use_global_light":true,"gloss_contour":"Linear","gloss_anti_alias":false,"highlight":{"enabled":true,"blend":"Screen","opacity":0.75},"highlight_color":{"mode":"Rgb","c":[1.0,1.0,1.0,0.0],"alpha":1.0},"shadow":{"enabled":true,"blend":"Multiply","opacity":0.75},"shadow_color":{"mode":"Rgb","c":[0.0,0.0,0.0,0.0],"alpha":1.0},"contour":{"contour":"Linear","range":0.5,"anti_alias":true},"texture":null}})",
     R"({"BevelEmboss":{"altitude":30.0,"angle":120.0,"contour":{"anti_alias":true,"contour":"Linear","range":0.5},"depth":1.0,"enabled":true,"gloss_anti_alias":false,"gloss_contour":"Linear","highlight":{"blend":"Screen","enabled":true,"opacity":0.75},"highlight_color":{"alpha":1.0,"c":[1.0,1.0,1.0,0.0],"mode":"Rgb"},"shadow":{"blend":"Multiply","enabled":true,"opacity":0.75},"shadow_color":{"alpha":1.0,"c":[0.0,0.0,0.0,0.0],"mode":"Rgb"},"size":5.0,"soften":0.0,"style":"InnerBevel","technique":"ChiselHard","texture":null,"up":true,"use_global_light":true}})"},
};

TEST(EffectsGolden, BothWritersForEveryKind) {
  const std::vector<Effect> effects = one_of_each_kind();
  ASSERT_EQ(effects.size(), std::size(kGoldens));
  for (std::size_t i = 0; i < effects.size(); ++i) {
    EXPECT_EQ(compact(effects[i]), kGoldens[i].document) << i;
    EXPECT_EQ(json::to_value(effects[i]).dump(), kGoldens[i].tree) << i;
    EXPECT_EQ(read<Effect>(kGoldens[i].document).value(), effects[i]) << i;
    EXPECT_EQ(read<Effect>(kGoldens[i].tree).value(), effects[i]) << i;
  }
}

TEST(EffectsGolden, BevelTextureAndManifestLayout) {
  EXPECT_EQ(compact(sample_texture()),
            R"({"name":"Stone","id":"t-9","scale":1.0,"depth":-2.0,"invert":false,"link":true,)"
            R"("phase":[3.0,-2.0]})");
  EXPECT_EQ(json::to_value(sample_texture()).dump(),
            R"({"depth":-2.0,"id":"t-9","invert":false,"link":true,"name":"Stone",)"
            R"("phase":[3.0,-2.0],"scale":1.0})");
  const Effect overlay = ColorOverlayEffect{kCommon, kRed};
  EXPECT_EQ(json::to_text(std::vector<Effect>{overlay}, json::Layout::Pretty),
            R"([
  {
    "ColorOverlay": {
      "common": {
        "enabled": true,
        "blend": "Multiply",
        "opacity": 0.75
      },
      "color": {
        "mode": "Rgb",
        "c": [
          1.0,
          0.0,
          0.0,
          0.0
        ],
        "alpha": 1.0
      }
    }
  }
])");
}

}  // namespace
}  // namespace marblewick_doc::effects::testing
