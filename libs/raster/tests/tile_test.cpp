#include "libs/raster/tile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "libs/base/memory.hpp"
#include "libs/base/panic.hpp"
#include "libs/raster/allocation_error.hpp"
#include "libs/raster/interrupt.hpp"
#include "libs/raster/shared_tile.hpp"
#include "libs/raster/tests/tile_pixels.hpp"
#include "libs/testing/scratch/scratch_pressure.hpp"
#include "zelvo/zelvo-scratch/scratch.hpp"

namespace marblewick_raster {
namespace {

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using Bytes = std::vector<std::uint8_t>;

constexpr PixelFormat kGray8{ColorMode::Grayscale, SampleType::U8, false};
constexpr PixelFormat kRgba8{ColorMode::Rgb, SampleType::U8, true};
constexpr PixelFormat kRgb16{ColorMode::Rgb, SampleType::U16, false};
constexpr PixelFormat kCmykaF32{ColorMode::Cmyk, SampleType::F32, true};

using testing::pixel_at;
using testing::set_pixel;
using testing::uniform;

// ---- Filling and copying --------------------------------------------------------

TEST(RasterTile, FilledHoldsThePixelEverywhereInBothForms) {
  const float one = 1.0f, minus = -0.5f;
  Bytes cmyka_f32(20);
  std::memcpy(cmyka_f32.data(), &one, 4);
  std::memcpy(cmyka_f32.data() + 16, &minus, 4);
  struct Case {
    PixelFormat format;
    Bytes pixel;
    std::size_t byte_len;
  };
  const Case cases[] = {
      {kGray8, {0}, 65536},
      {kGray8, {77}, 65536},
      {kRgba8, {0, 0, 0, 0}, 262144},
      {kRgba8, {1, 2, 3, 4}, 262144},
      {kRgb16, {0x34, 0x12, 0, 0, 0xff, 0xff}, 393216},
      {kCmykaF32, cmyka_f32, 1310720},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.pixel));
    const Tile plain = Tile::filled(c.format, c.pixel);
    auto fallible = Tile::try_filled(c.format, c.pixel);
    ASSERT_TRUE(fallible.has_value());
    for (const Tile* tile : {&plain, static_cast<const Tile*>(&*fallible)}) {
      EXPECT_EQ(tile->byte_len(), c.byte_len);
      EXPECT_EQ(tile->pixel_bytes(), c.format.pixel_bytes());
      EXPECT_TRUE(uniform(*tile, c.pixel));
    }
    EXPECT_TRUE(plain == *fallible);
  }
}

TEST(RasterTile, FilledRefusesAPixelOfAnotherLength) {
  EXPECT_THROW(Tile::filled(kRgba8, Bytes{1, 2, 3}), marblewick_base::Panic);
  EXPECT_THROW(Tile::filled(kRgba8, Bytes{}), marblewick_base::Panic);
}

TEST(RasterTile, CloneCopiesTheBytesIntoANewBlock) {
  Tile original = Tile::filled(kRgba8, Bytes{9, 8, 7, 6});
  set_pixel(original, 255, 255, {1, 1, 1, 1});
  Tile copy = original.clone();
  auto fallible = original.try_clone();
  ASSERT_TRUE(fallible.has_value());
  EXPECT_NE(copy.block().id(), original.block().id());
  EXPECT_NE(fallible->block().id(), original.block().id());
  EXPECT_EQ(copy.pixel_bytes(), 4u);
  EXPECT_TRUE(copy == original);
  EXPECT_TRUE(*fallible == original);

  set_pixel(copy, 0, 0, {0, 0, 0, 0});
  EXPECT_EQ(pixel_at(original, 0, 0), (Bytes{9, 8, 7, 6}));
  EXPECT_FALSE(copy == original);
  EXPECT_EQ(pixel_at(copy, 255, 255), (Bytes{1, 1, 1, 1}));
}

TEST(RasterTile, FallibleFormsReportScratchUnavailableWhereThePlainFormsRaise) {
  const Tile source = Tile::filled(kGray8, Bytes{5});
  marblewick_testing::ScratchPressure pressure;
  EXPECT_EQ(Tile::try_filled(kGray8, Bytes{5}).error(), AllocationError::scratch_unavailable());
  EXPECT_EQ(source.try_clone().error(), AllocationError::scratch_unavailable());
  EXPECT_THROW(Tile::filled(kGray8, Bytes{5}), zelvo_scratch::ScratchFailure);
  EXPECT_THROW((void)source.clone(), zelvo_scratch::ScratchFailure);
  // The failure is recorded for the interface as well as raised.
  EXPECT_TRUE(zelvo_scratch::take_error().has_value());
}

// ---- Content bounds ---------------------------------------------------------------

TEST(RasterTile, ContentBoundsCoverEveryPixelWithAnyDifferingByte) {
  struct Change {
    int x, y;
    Bytes pixel;
  };
  struct Case {
    const char* name;
    PixelFormat format;
    Bytes fill;
    std::vector<Change> changes;
    Bytes default_pixel;
    std::optional<TileBounds> expected;
  };
  const Case cases[] = {
      {"one pixel",
       kRgba8,
       {0, 0, 0, 0},
       {{3, 200, {9, 9, 9, 9}}},
       {0, 0, 0, 0},
       TileBounds{3, 200, 4, 201}},
      {"equal to the default", kRgba8, {1, 2, 3, 4}, {}, {1, 2, 3, 4}, std::nullopt},
      {"alpha byte alone",
       kRgba8,
       {0, 0, 0, 0},
       {{17, 5, {0, 0, 0, 1}}},
       {0, 0, 0, 0},
       TileBounds{17, 5, 18, 6}},
      {"opposite corners",
       kGray8,
       {0},
       {{0, 0, {1}}, {255, 255, {1}}},
       {0},
       TileBounds{0, 0, 256, 256}},
      // Columns 15 and 16 of a 4-byte format straddle the first 64-byte block.
      {"across a compare block",
       kRgba8,
       {0, 0, 0, 0},
       {{15, 7, {0, 0, 0, 2}}, {16, 9, {3, 0, 0, 0}}},
       {0, 0, 0, 0},
       TileBounds{15, 7, 17, 10}},
      // The high byte of the second 16-bit sample of pixel 40.
      {"one byte inside a wide pixel",
       kRgb16,
       {0, 0, 0, 0, 0, 0},
       {{40, 100, {0, 0, 0, 1, 0, 0}}},
       {0, 0, 0, 0, 0, 0},
       TileBounds{40, 100, 41, 101}},
      {"every pixel differs", kGray8, {7}, {}, {0}, TileBounds{0, 0, 256, 256}},
      {"no default pixel", kGray8, {7}, {}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tile tile = Tile::filled(c.format, c.fill);
    for (const Change& change : c.changes) set_pixel(tile, change.x, change.y, change.pixel);
    EXPECT_EQ(tile.content_bounds(c.default_pixel), c.expected);
  }
}

// ---- Sharing -------------------------------------------------------------------------

TEST(RasterTile, CopiesOfAHandleShareOneTileAndOneSerial) {
  SharedTile a(Tile::filled(kGray8, Bytes{3}));
  EXPECT_NE(a.serial(), 0u);
  EXPECT_EQ(a.strong_count(), 1u);
  SharedTile b = a;
  EXPECT_TRUE(b.same_tile(a));
  EXPECT_EQ(b.serial(), a.serial());
  EXPECT_EQ(a.strong_count(), 2u);
  EXPECT_EQ(&*a, &*b);
  SharedTile c(Tile::filled(kGray8, Bytes{3}));
  EXPECT_NE(c.serial(), a.serial());
  EXPECT_TRUE(c == a);  // equal bytes
  SharedTile moved = std::move(b);
  EXPECT_FALSE(b);
  EXPECT_EQ(b.serial(), 0u);
  EXPECT_EQ(a.strong_count(), 2u);
}

TEST(RasterTile, MakeMutWritesInPlaceOnlyWhenNothingElseReachesTheTile) {
  // Sole holder, no weak handle: the same tile, written in place.
  SharedTile alone(Tile::filled(kGray8, Bytes{0}));
  const std::uint64_t serial = alone.serial();
  const std::uint64_t block = alone->block().id();
  Tile& in_place = alone.make_mut();
  EXPECT_EQ(alone.serial(), serial);
  EXPECT_EQ(in_place.block().id(), block);

  // Another strong holder: the writer gets a copy, the holder keeps its pixels.
  SharedTile holder = alone;
  Tile& copy = alone.make_mut();
  set_pixel(copy, 1, 1, {200});
  EXPECT_NE(alone.serial(), serial);
  EXPECT_NE(copy.block().id(), block);
  EXPECT_EQ(holder.serial(), serial);
  EXPECT_EQ(holder.strong_count(), 1u);
  EXPECT_EQ(pixel_at(*holder, 1, 1), Bytes{0});
  EXPECT_EQ(pixel_at(*alone, 1, 1), Bytes{200});
}

TEST(RasterTile, WeakObserversSeeTheirTileGoneNotChanged) {
  SharedTile writer(Tile::filled(kGray8, Bytes{0}));
  const std::uint64_t serial = writer.serial();
  const std::uint64_t block = writer->block().id();
  const WeakTile observer = writer.downgrade();
  EXPECT_EQ(writer.weak_count(), 1u);
  ASSERT_TRUE(observer.lock().has_value());
  EXPECT_EQ(observer.lock()->serial(), serial);

  // The only strong holder, but a weak one reaches it: the tile moves to a
  // fresh handle without a pixel copy, and the observer's tile is gone.
  Tile& tile = writer.make_mut();
  set_pixel(tile, 0, 0, {99});
  EXPECT_EQ(tile.block().id(), block);
  EXPECT_NE(writer.serial(), serial);
  EXPECT_TRUE(observer.expired());
  EXPECT_FALSE(observer.lock().has_value());
  EXPECT_EQ(observer.serial(), serial);  // still names what it observed
  EXPECT_EQ(writer.weak_count(), 0u);

  // Dropping the last strong handle also expires weak handles.
  const WeakTile second = writer.downgrade();
  writer = SharedTile();
  EXPECT_TRUE(second.expired());
}

TEST(RasterTile, TryMakeMutLeavesTheHandleSharedWhenTheCopyFails) {
  SharedTile writer(Tile::filled(kGray8, Bytes{4}));
  const SharedTile holder = writer;
  SharedTile observed(Tile::filled(kGray8, Bytes{4}));
  const WeakTile observer = observed.downgrade();
  marblewick_testing::ScratchPressure pressure;

  auto result = writer.try_make_mut();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), AllocationError::scratch_unavailable());
  EXPECT_TRUE(writer.same_tile(holder));
  EXPECT_EQ(holder.strong_count(), 2u);

  // Moving away from weak observers needs no new block, so it succeeds.
  const std::uint64_t block = observed->block().id();
  auto moved = observed.try_make_mut();
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->get().block().id(), block);
  EXPECT_TRUE(observer.expired());
}

TEST(RasterTile, SerialsAreUniqueAcrossThreads) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 64;
  std::vector<std::vector<std::uint64_t>> seen(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&seen, t] {
        SharedTile base(Tile::filled(kGray8, Bytes{0}));
        for (int i = 0; i < kPerThread; ++i) {
          SharedTile fresh(Tile::filled(kGray8, Bytes{0}));
          seen[t].push_back(fresh.serial());
          // Un-sharing away from a weak observer takes a serial too.
          const WeakTile weak = fresh.downgrade();
          fresh.make_mut();
          seen[t].push_back(fresh.serial());
        }
      });
    }
  }
  std::set<std::uint64_t> all;
  for (const auto& list : seen) all.insert(list.begin(), list.end());
  EXPECT_EQ(all.size(), std::size_t{kThreads} * kPerThread * 2);
  EXPECT_EQ(all.count(0), 0u);
}

TEST(RasterTile, AWeakHandleRacingAWriterNeverSeesChangedPixels) {
  // The observer locks while the writer un-shares: either the lock wins
  // (the writer then copies) or the writer wins (the lock then fails).
  // Both ways the locked tile holds the original pixels.
  for (int round = 0; round < 200; ++round) {
    SharedTile writer(Tile::filled(kGray8, Bytes{0}));
    const WeakTile observer = writer.downgrade();
    std::atomic<bool> go{false};
    std::optional<SharedTile> locked;
    std::jthread reader([&] {
      while (!go.load()) {
      }
      locked = observer.lock();
    });
    go = true;
    set_pixel(writer.make_mut(), 0, 0, {1});
    reader.join();
    if (locked) {
      EXPECT_EQ(pixel_at(**locked, 0, 0), Bytes{0});
      EXPECT_FALSE(locked->same_tile(writer));
    }
    EXPECT_EQ(pixel_at(*writer, 0, 0), Bytes{1});
  }
}

// ---- Errors and interrupts ------------------------------------------------------------------

TEST(RasterTile, AllocationErrorMessages) {
  EXPECT_EQ(AllocationError::too_large().message(), "requested surface allocation is too large");
  EXPECT_EQ(AllocationError::scratch_unavailable().message(),
            "scratch storage is unavailable; free space or choose another disk");
  EXPECT_EQ(AllocationError::out_of_memory(262144).message(),
            "not enough memory to allocate 262144 bytes");
  EXPECT_EQ(AllocationError::out_of_memory(262144).bytes(), 262144u);
  EXPECT_EQ(AllocationError::out_of_memory(262144).kind(), AllocationError::Kind::OutOfMemory);
  EXPECT_NE(AllocationError::out_of_memory(1), AllocationError::out_of_memory(2));
}

// Every fallible allocation maps its failures to OutOfMemory carrying the
// size of the request; a request past what memory holds is refused before
// anything is allocated.
TEST(RasterTile, TryAllocateMapsFailuresToOutOfMemory) {
  struct Case {
    const char* name;
    std::uint64_t bytes;
    std::function<void()> allocate;
    bool ok;
  };
  int calls = 0;
  const Case cases[] = {
      {"allocates", 100, [&] { ++calls; }, true},
      {"bad_alloc", 100, [&] { ++calls; throw std::bad_alloc(); }, false},
      {"length_error", kAdmitBytes - 1, [&] { ++calls; throw std::length_error("x"); }, false},
  };
  for (const Case& c : cases) {
    const auto result = try_allocate(c.bytes, c.allocate);
    EXPECT_EQ(result.has_value(), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(result.error(), AllocationError::out_of_memory(c.bytes)) << c.name;
    }
  }
  EXPECT_EQ(calls, 3);

  EXPECT_TRUE(admitted(kAdmitBytes - 1));  // small requests never read /proc
  if (marblewick_base::mem_available_bytes()) {
    const std::uint64_t huge = std::uint64_t{1} << 62;
    EXPECT_FALSE(admitted(huge));
    const auto refused = try_allocate(huge, [&] { ++calls; });
    EXPECT_EQ(refused.error(), AllocationError::out_of_memory(huge));
    EXPECT_EQ(calls, 3);  // never asked
  }
}

TEST(RasterTile, InterruptCallbacks) {
  const interrupt::CancelCheck never = interrupt::never;
  const interrupt::ProgressSink ignore = interrupt::ignore;
  EXPECT_FALSE(never());
  ignore(0.5f);

  // A check over shared state: copies see the same flag, from any thread.
  auto flag = std::make_shared<std::atomic<bool>>(false);
  const interrupt::CancelCheck check = [flag] { return flag->load(); };
  const interrupt::CancelCheck copy = check;
  std::jthread([flag] { flag->store(true); }).join();
  EXPECT_TRUE(copy());

  auto run =
      [](const interrupt::CancelCheck& cancel,
         const interrupt::ProgressSink& progress) -> std::expected<int, interrupt::Cancelled> {
    for (int step = 0; step < 4; ++step) {
      if (cancel()) return std::unexpected(interrupt::Cancelled{});
      progress(static_cast<float>(step + 1) / 4.0f);
    }
    return 4;
  };
  EXPECT_EQ(run(interrupt::never, interrupt::ignore), 4);
  EXPECT_EQ(run(check, interrupt::ignore), std::unexpected(interrupt::Cancelled{}));
  float last = 0.0f;
  EXPECT_EQ(run(interrupt::never, [&last](float f) { last = f; }), 4);
  EXPECT_EQ(last, 1.0f);
}

}  // namespace
}  // namespace marblewick_raster
