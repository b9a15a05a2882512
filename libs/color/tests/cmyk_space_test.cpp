#include "libs/color/cmyk_space.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "libs/base/parallel.hpp"
#include "libs/cms/builtin.hpp"
#include "libs/cms/profile.hpp"
#include "libs/cms/transform.hpp"
#include "libs/color/color.hpp"
#include "libs/color/convert.hpp"
#include "libs/testing/color/cmyk_profiles.hpp"

namespace marblewick_color::convert {
namespace {

using cmyk_profiles::Bytes;
using marblewick_cms::Builtin;
using marblewick_cms::Intent;
using marblewick_cms::Profile;
using marblewick_cms::Transform;
using marblewick_cms::TransformOptions;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr TransformOptions kOptions{Intent::RelativeColorimetric, true, true};

// The built-in transforms, built here independently of the library.
const Transform& builtin_to_srgb() {
  static const Transform t = Transform::with_options(Builtin::profile(Builtin::CoatedCmyk),
                                                     Builtin::profile(Builtin::Srgb), kOptions)
                                 .value();
  return t;
}

const Transform& builtin_from_srgb() {
  static const Transform t =
      Transform::with_options(Builtin::profile(Builtin::Srgb),
                              Builtin::profile(Builtin::CoatedCmyk), kOptions)
          .value();
  return t;
}

template <std::size_t In, std::size_t Out>
std::array<float, Out> eval(const Transform& t, std::array<float, In> in) {
  std::array<float, Out> out{};
  t.eval_fast(in, out);
  return out;
}

// Two document profiles, each in a buffer that lives for the whole binary.
const ProfileBytes& light_ink_bytes() {
  static const ProfileBytes bytes = cmyk_profiles::share(cmyk_profiles::cmyk_profile_bytes(0.2f));
  return bytes;
}
const ProfileBytes& heavy_ink_bytes() {
  static const ProfileBytes bytes = cmyk_profiles::share(cmyk_profiles::cmyk_profile_bytes(0.24f));
  return bytes;
}
CmykSpaceHandle light_space() { return CmykSpace::for_profile(light_ink_bytes()); }
CmykSpaceHandle heavy_space() { return CmykSpace::for_profile(heavy_ink_bytes()); }

// ---- The plain ink formulas -------------------------------------------------

TEST(ColorInkFormula, WorkedValuesAndEdges) {
  EXPECT_EQ(ink::rgb_to_cmyk({0.0f, 0.0f, 0.0f}), (std::array{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(ink::rgb_to_cmyk({1.0f, 1.0f, 1.0f}), (std::array{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ink::cmyk_to_rgb({0.0f, 0.0f, 0.0f, 1.0f}), (std::array{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ink::cmyk_to_rgb({0.0f, 0.0f, 0.0f, 0.0f}), (std::array{1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(ink::cmyk_to_rgb({0.5f, 0.25f, 0.0f, 0.5f}), (std::array{0.25f, 0.375f, 0.5f}));
  EXPECT_EQ(ink::rgb_to_cmyk({1.0f, 0.5f, 0.0f}), (std::array{0.0f, 0.5f, 1.0f, 0.0f}));

  // The black cut-off is the single-precision 0.999999, not 1: a maximum of
  // 5e-7 is black, 2e-6 is not.
  EXPECT_EQ(ink::rgb_to_cmyk({5e-7f, 0.0f, 0.0f}), (std::array{0.0f, 0.0f, 0.0f, 1.0f}));
  const std::array<float, 4> near_black = ink::rgb_to_cmyk({2e-6f, 0.0f, 0.0f});
  EXPECT_LT(near_black[3], 0.999999f);
  EXPECT_NEAR(near_black[0], 0.0f, 1e-6f);
  EXPECT_NEAR(near_black[1], 1.0f, 1e-6f);

  // Out-of-range values pass through.
  EXPECT_EQ(ink::cmyk_to_rgb({-0.5f, 0.0f, 2.0f, 0.0f}), (std::array{1.5f, 1.0f, -1.0f}));
  const std::array<float, 4> bright = ink::rgb_to_cmyk({2.0f, 1.0f, 1.0f});
  EXPECT_EQ(bright[3], -1.0f);
  EXPECT_EQ(bright[1], 0.5f);  // (1 - 1 + 1) / 2

  // A NaN operand is skipped by the maximum, then spreads only through its
  // own channel.
  const std::array<float, 4> nan_red = ink::rgb_to_cmyk({kNaN, 0.5f, 0.25f});
  EXPECT_TRUE(std::isnan(nan_red[0]));
  EXPECT_EQ(nan_red[1], 0.0f);
  EXPECT_EQ(nan_red[2], 0.5f);
  EXPECT_EQ(nan_red[3], 0.5f);
}

// ---- Built-in transforms ----------------------------------------------------

TEST(ColorCmykBuiltin, WithoutActiveSpaceTheBuiltinTransformsServe) {
  ASSERT_EQ(active_cmyk_space(), nullptr);
  const std::array<std::array<float, 4>, 5> inks{{{0.0f, 0.0f, 0.0f, 0.0f},
                                                  {0.0f, 0.0f, 0.0f, 1.0f},
                                                  {1.0f, 0.0f, 0.0f, 0.0f},
                                                  {0.2f, 0.4f, 0.6f, 0.1f},
                                                  {1.0f, 1.0f, 1.0f, 1.0f}}};
  for (const auto& cmyk : inks) {
    EXPECT_EQ(cmyk_to_rgb(cmyk), (eval<4, 3>(builtin_to_srgb(), cmyk)));
  }
  // Paper white is near white; full black ink is dark but not the ink
  // formula's 0.
  const auto white = cmyk_to_rgb({0.0f, 0.0f, 0.0f, 0.0f});
  for (const float v : white) EXPECT_NEAR(v, 1.0f, 0.02f);
  const auto black = cmyk_to_rgb({0.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_LT(black[0], 0.5f);
  EXPECT_NE(black, ink::cmyk_to_rgb({0.0f, 0.0f, 0.0f, 1.0f}));

  for (const std::array<float, 3> rgb :
       {std::array{0.0f, 0.0f, 0.0f}, std::array{1.0f, 1.0f, 1.0f}, std::array{1.0f, 0.0f, 0.0f},
        std::array{0.3f, 0.5f, 0.7f}}) {
    EXPECT_EQ(rgb_to_cmyk(rgb), (eval<3, 4>(builtin_from_srgb(), rgb)));
  }
}

TEST(ColorCmykBuiltin, RgbIsClampedForTheTransforms) {
  EXPECT_EQ(rgb_to_cmyk({1.5f, -0.2f, 0.5f}), rgb_to_cmyk({1.0f, 0.0f, 0.5f}));
  EXPECT_EQ(rgb_to_cmyk({7.0f, 7.0f, 7.0f}), rgb_to_cmyk({1.0f, 1.0f, 1.0f}));
}

// ---- Fallback order: document space, then built-in, then ink formula ---------

TEST(ColorCmykFallback, ActiveSpaceThenBuiltin) {
  const CmykSpaceHandle space = light_space();
  ASSERT_NE(space, nullptr);
  const std::array<float, 4> black_ink{0.0f, 0.0f, 0.0f, 1.0f};
  const std::array<float, 3> mid_grey{0.5f, 0.5f, 0.5f};

  const auto builtin_black = cmyk_to_rgb(black_ink);
  const auto builtin_inks = rgb_to_cmyk(mid_grey);
  with_cmyk_space(space, [&] {
    // The document's profile: full black ink alone is a light grey.
    const auto rgb = cmyk_to_rgb(black_ink);
    EXPECT_EQ(rgb, (eval<4, 3>(*space->to_srgb, black_ink)));
    EXPECT_GT(rgb[0], 0.5f);
    EXPECT_NE(rgb, builtin_black);
    const auto inks = rgb_to_cmyk(mid_grey);
    EXPECT_EQ(inks, (eval<3, 4>(*space->from_srgb, mid_grey)));
    EXPECT_NE(inks, builtin_inks);
    // Through Color too.
    const Color colour{ColorMode::Cmyk, black_ink, 1.0f};
    EXPECT_EQ(colour.to_rgb(), rgb);
    EXPECT_EQ((Color{ColorMode::Rgb, {0.5f, 0.5f, 0.5f, 0.0f}, 1.0f}.in_mode(ColorMode::Cmyk).c),
              inks);
  });
  // Back to the built-in transforms once the work is done.
  EXPECT_EQ(cmyk_to_rgb(black_ink), builtin_black);
  EXPECT_EQ(rgb_to_cmyk(mid_grey), builtin_inks);
}

// ---- CmykSpace::for_profile -------------------------------------------------

TEST(ColorCmykSpace, BuildsFromADocumentProfile) {
  const CmykSpaceHandle space = light_space();
  ASSERT_NE(space, nullptr);
  ASSERT_NE(space->to_srgb, nullptr);
  ASSERT_NE(space->from_srgb, nullptr);
  EXPECT_EQ(space->to_srgb->in_channels, 4u);
  EXPECT_EQ(space->to_srgb->out_channels, 3u);
  EXPECT_EQ(space->from_srgb->in_channels, 3u);
  EXPECT_EQ(space->from_srgb->out_channels, 4u);
  EXPECT_EQ(space->to_srgb->options, kOptions);
  EXPECT_EQ(space->from_srgb->options, kOptions);
  EXPECT_EQ(space->profile_hash, Profile::parse(*light_ink_bytes()).value().content_hash());
  // The same buffer again: the same space.
  EXPECT_EQ(light_space(), space);
  EXPECT_NE(heavy_space(), nullptr);
  EXPECT_NE(heavy_space()->profile_hash, space->profile_hash);
}

TEST(ColorCmykSpace, NoneForEveryUnusableProfile) {
  light_space();  // prunes what earlier tests freed
  const std::size_t before = detail::cmyk_space_cache_size();
  EXPECT_EQ(CmykSpace::for_profile(nullptr), nullptr);
  EXPECT_EQ(detail::cmyk_space_cache_size(), before);  // nothing cached

  const ProfileBytes garbage = cmyk_profiles::share(Bytes(200, 0x5a));
  const ProfileBytes empty = cmyk_profiles::share({});
  const ProfileBytes rgb = cmyk_profiles::share(cmyk_profiles::builtin_bytes(Builtin::Srgb));
  const ProfileBytes gray =
      cmyk_profiles::share(cmyk_profiles::builtin_bytes(Builtin::DotGain20Compat));
  // The built-in coated CMYK itself, in a buffer of its own: its content
  // hash is the built-in's, so the built-in transforms serve it.
  const ProfileBytes coated =
      cmyk_profiles::share(cmyk_profiles::builtin_bytes(Builtin::CoatedCmyk));
  for (const ProfileBytes& bytes : {garbage, empty, rgb, gray, coated}) {
    EXPECT_EQ(CmykSpace::for_profile(bytes), nullptr);
  }
  EXPECT_EQ(detail::cmyk_space_cache_size(), before + 5);  // none is cached too
}

TEST(ColorCmykSpace, CachedByBufferIdentityNotContent) {
  // A none is kept for the buffer: the bytes are not parsed again, so
  // rewriting them in place changes nothing.
  auto buffer = std::make_shared<Bytes>(cmyk_profiles::builtin_bytes(Builtin::Srgb));
  const ProfileBytes handle = buffer;
  EXPECT_EQ(CmykSpace::for_profile(handle), nullptr);
  *buffer = *light_ink_bytes();
  EXPECT_EQ(CmykSpace::for_profile(handle), nullptr);
  // A fresh buffer with those bytes does build a space.
  EXPECT_NE(CmykSpace::for_profile(cmyk_profiles::share(*buffer)), nullptr);

  // Likewise a space: overwriting its bytes with garbage keeps the space.
  auto cmyk = std::make_shared<Bytes>(*heavy_ink_bytes());
  const CmykSpaceHandle first = CmykSpace::for_profile(cmyk);
  ASSERT_NE(first, nullptr);
  *cmyk = Bytes(64, 0);
  EXPECT_EQ(CmykSpace::for_profile(cmyk), first);

  // Two buffers of identical content: two entries, two spaces, one hash.
  const ProfileBytes twin_a = cmyk_profiles::share(*light_ink_bytes());
  const ProfileBytes twin_b = cmyk_profiles::share(*light_ink_bytes());
  const std::size_t before = detail::cmyk_space_cache_size();
  const CmykSpaceHandle a = CmykSpace::for_profile(twin_a);
  const CmykSpaceHandle b = CmykSpace::for_profile(twin_b);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->profile_hash, b->profile_hash);
  EXPECT_EQ(detail::cmyk_space_cache_size(), before + 2);
}

TEST(ColorCmykSpace, EntriesGoWithTheirBytes) {
  light_space();  // prunes what earlier tests freed
  const std::size_t before = detail::cmyk_space_cache_size();
  ProfileBytes bytes = cmyk_profiles::share(*heavy_ink_bytes());
  const CmykSpaceHandle space = CmykSpace::for_profile(bytes);
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(detail::cmyk_space_cache_size(), before + 1);
  // The cache watches the bytes without keeping them alive...
  const std::weak_ptr<const Bytes> watch = bytes;
  bytes.reset();
  EXPECT_TRUE(watch.expired());
  // ...and the next call drops the entry; the space lives while held.
  light_space();
  EXPECT_EQ(detail::cmyk_space_cache_size(), before);
  EXPECT_NE(space->to_srgb, nullptr);
}

// ---- The active space --------------------------------------------------------

TEST(ColorActiveCmykSpace, NestsAndRestores) {
  const CmykSpaceHandle outer = light_space();
  const CmykSpaceHandle inner = heavy_space();
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(inner, nullptr);
  ASSERT_EQ(active_cmyk_space(), nullptr);

  const int result = with_cmyk_space(outer, [&] {
    EXPECT_EQ(active_cmyk_space(), outer);
    with_cmyk_space(inner, [&] { EXPECT_EQ(active_cmyk_space(), inner); });
    EXPECT_EQ(active_cmyk_space(), outer);
    // None inside a space: none while the work runs, the space after.
    with_cmyk_space(nullptr, [&] { EXPECT_EQ(active_cmyk_space(), nullptr); });
    EXPECT_EQ(active_cmyk_space(), outer);
    // The same when the inner work unwinds.
    EXPECT_THROW(with_cmyk_space(inner,
                                 [&] {
                                   EXPECT_EQ(active_cmyk_space(), inner);
                                   throw std::runtime_error("stop");
                                 }),
                 std::runtime_error);
    EXPECT_EQ(active_cmyk_space(), outer);
    return 7;
  });
  EXPECT_EQ(result, 7);
  EXPECT_EQ(active_cmyk_space(), nullptr);

  // None on a thread without a space: the work runs, the slot stays none.
  bool ran = false;
  with_cmyk_space(nullptr, [&] {
    ran = true;
    EXPECT_EQ(active_cmyk_space(), nullptr);
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(active_cmyk_space(), nullptr);

  // The guard on its own.
  {
    const Restore restore(inner);
    EXPECT_EQ(active_cmyk_space(), inner);
  }
  EXPECT_EQ(active_cmyk_space(), nullptr);
}

TEST(ColorActiveCmykSpace, TheSlotHoldsItsOwnReference) {
  auto space = std::make_shared<const CmykSpace>(*light_space());
  const std::weak_ptr<const CmykSpace> watch = space;
  with_cmyk_space(space, [&] {
    space.reset();
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(active_cmyk_space(), watch.lock());
  });
  EXPECT_TRUE(watch.expired());  // released with the guard
}

TEST(ColorActiveCmykSpace, CarriedIntoPoolTasksAndTakenAwayAfter) {
  const CmykSpaceHandle space = light_space();
  const CmykSpaceHandle other = heavy_space();
  constexpr std::int64_t kTasks = 256;
  const std::array<float, 4> ink{0.1f, 0.2f, 0.3f, 0.8f};
  const auto expected = eval<4, 3>(*space->to_srgb, ink);
  const auto expected_other = eval<4, 3>(*other->to_srgb, ink);

  std::atomic<int> wrong{0}, converted_wrong{0}, nested_wrong{0};
  with_cmyk_space(space, [&] {
    marblewick_base::parallel_for(0, kTasks, 1, [&](std::int64_t, std::int64_t) {
      if (active_cmyk_space() != space) ++wrong;
      if (cmyk_to_rgb(ink) != expected) ++converted_wrong;
      // A task that sets another space sees it in its own nested loop, and
      // its own space again afterwards.
      with_cmyk_space(other, [&] {
        marblewick_base::parallel_for(0, 4, 1, [&](std::int64_t, std::int64_t) {
          if (active_cmyk_space() != other || cmyk_to_rgb(ink) != expected_other) ++nested_wrong;
        });
      });
      if (active_cmyk_space() != space) ++wrong;
    });
  });
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(converted_wrong.load(), 0);
  EXPECT_EQ(nested_wrong.load(), 0);

  // No pool thread keeps the space once its task is over.
  ASSERT_EQ(active_cmyk_space(), nullptr);
  std::atomic<int> leaked{0};
  const auto builtin = eval<4, 3>(builtin_to_srgb(), ink);
  marblewick_base::parallel_for(0, kTasks, 1, [&](std::int64_t, std::int64_t) {
    if (active_cmyk_space() != nullptr || cmyk_to_rgb(ink) != builtin) ++leaked;
  });
  EXPECT_EQ(leaked.load(), 0);
}

}  // namespace
}  // namespace marblewick_color::convert
