// The transform cache: hits share one transform, every option is part of
// the key, errors and colliding hashes are never stored, the cache empties
// itself at its limit, and concurrent callers all get equal transforms.

#include "libs/cms/transform/cache.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "libs/cms/profile.hpp"
#include "libs/cms/tests/memory_profiles.hpp"
#include "libs/cms/transform.hpp"
#include "libs/cms/write.hpp"

namespace marblewick_cms::transform {
namespace {

using profile::Profile;
using Handle = std::shared_ptr<const Transform>;

// Each test uses profiles of its own (distinct gammas), so entries other
// tests left in the cache are never hit by accident.
Profile rgb(double gamma) { return memory_profiles::rgb_matrix(Curve::gamma(gamma)); }

Profile parsed(const Profile& built) {
  auto p = Profile::parse(write::encode(built));
  EXPECT_TRUE(p.has_value());
  return std::move(*p);
}

Handle get(const Profile& src, const Profile& dst, TransformOptions options = {}) {
  auto t = cached(src, dst, options);
  EXPECT_TRUE(t.has_value()) << t.error().message();
  return t ? *t : nullptr;
}

TEST(TransformCache, HitsShareOneTransform) {
  const Profile src = parsed(rgb(1.11));
  const Profile dst = parsed(rgb(2.11));
  const Handle first = get(src, dst);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, *Transform::with_options(src, dst, {}));

  const std::size_t size = cache_size();
  EXPECT_EQ(get(src, dst), first);
  const Profile src_copy = src;
  EXPECT_EQ(get(src_copy, dst), first);                 // a copy
  EXPECT_EQ(get(parsed(rgb(1.11)), dst), first);        // a second parse
  EXPECT_EQ(get(rgb(1.11), parsed(rgb(2.11))), first);  // built, no bytes: equal images
  EXPECT_EQ(cache_size(), size);                        // hits add nothing
}

TEST(TransformCache, EveryOptionIsPartOfTheKey) {
  const Profile src = parsed(rgb(1.12));
  const Profile dst = parsed(rgb(2.12));
  std::vector<TransformOptions> all;
  for (Intent intent : {Intent::Perceptual, Intent::RelativeColorimetric, Intent::Saturation,
                        Intent::AbsoluteColorimetric}) {
    for (bool bpc : {false, true}) {
      for (bool exact : {false, true}) all.push_back({intent, bpc, exact});
    }
  }
  std::vector<Handle> handles;
  std::set<const Transform*> distinct;
  for (const TransformOptions& o : all) {
    handles.push_back(get(src, dst, o));
    ASSERT_TRUE(handles.back());
    EXPECT_EQ(handles.back()->options, o);
    distinct.insert(handles.back().get());
  }
  EXPECT_EQ(distinct.size(), all.size());
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(get(src, dst, all[i]), handles[i]);
}

TEST(TransformCache, ErrorsAreReturnedAndNeverStored) {
  Profile broken;  // RGB without colorants or lookups: no way to XYZ
  broken.description = "broken for the cache test";
  const Profile dst = parsed(rgb(2.13));
  const auto expected = Transform::with_options(broken, dst, {});
  ASSERT_FALSE(expected.has_value());

  const std::size_t size = cache_size();
  for (int i = 0; i < 2; ++i) {
    const auto t = cached(broken, dst, {});
    ASSERT_FALSE(t.has_value());
    EXPECT_EQ(t.error(), expected.error());
    EXPECT_EQ(cache_size(), size);
  }
}

TEST(TransformCache, CollidingHashesBuildAfreshAndLeaveTheEntry) {
  const Profile a = parsed(rgb(1.14));
  const Profile dst = parsed(rgb(2.14));
  const Handle stored = get(a, dst);

  Profile b = parsed(rgb(1.64));
  b.hash.fill(a.content_hash());  // collides with a's key, other image
  const std::size_t size = cache_size();
  const Handle first = get(b, dst);
  const Handle second = get(b, dst);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);  // built on every call
  EXPECT_NE(first, stored);
  EXPECT_EQ(*first, *Transform::with_options(b, dst, {}));  // from b, not a
  EXPECT_EQ(cache_size(), size);
  EXPECT_EQ(get(a, dst), stored);
}

TEST(TransformCache, EmptiesItselfAtItsLimit) {
  const Profile dst = parsed(rgb(2.15));
  int next = 0;
  // Fresh sources: a key no other call has used.
  const auto fresh = [&] { return Profile(rgb(3.0 + 0.001 * ++next)).with_encoded_bytes(); };

  // Insert fresh keys until an insertion empties the cache: then it holds
  // exactly the entry just made.
  Profile first = fresh();
  Handle first_handle = get(first, dst);
  while (cache_size() != 1) {
    ASSERT_LT(next, 200);
    first = fresh();
    first_handle = get(first, dst);
  }

  std::vector<Profile> kept;
  for (std::size_t i = 1; i < kCacheLimit; ++i) {
    kept.push_back(fresh());
    ASSERT_TRUE(get(kept.back(), dst));
  }
  ASSERT_EQ(cache_size(), kCacheLimit);
  EXPECT_EQ(get(first, dst), first_handle);  // a hit never empties it
  EXPECT_EQ(cache_size(), kCacheLimit);

  const Profile one_more = fresh();
  const Handle last = get(one_more, dst);
  EXPECT_EQ(cache_size(), 1u);
  EXPECT_EQ(get(one_more, dst), last);
  const Handle rebuilt = get(first, dst);  // its entry went with the rest
  EXPECT_NE(rebuilt, first_handle);
  EXPECT_EQ(*rebuilt, *first_handle);
  EXPECT_EQ(cache_size(), 2u);
}

TEST(TransformCache, ConcurrentCallersGetEqualTransforms) {
  constexpr std::size_t kThreads = 16;
  const Profile src = parsed(rgb(1.16));
  const Profile dst = parsed(rgb(2.16));
  const TransformOptions options{Intent::RelativeColorimetric, true, true};
  std::vector<Handle> got(kThreads);
  std::latch start(kThreads);
  {
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        const Profile s = src, d = dst;  // copies, as separate callers hold them
        start.arrive_and_wait();
        got[t] = get(s, d, options);
      });
    }
  }
  const Handle now = get(src, dst, options);
  bool now_is_one_of_them = false;
  for (const Handle& h : got) {
    ASSERT_TRUE(h);
    EXPECT_EQ(*h, *got[0]);
    now_is_one_of_them = now_is_one_of_them || h == now;
  }
  // The entry left behind is one that a caller received.
  EXPECT_TRUE(now_is_one_of_them);
}

}  // namespace
}  // namespace marblewick_cms::transform
