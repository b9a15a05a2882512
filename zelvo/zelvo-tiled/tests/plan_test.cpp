#include "zelvo/zelvo-tiled/src/plan.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace zelvo_tiled {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TiledRequest wide_request() {
  TiledRequest request;
  request.operation = "Image Size";
  request.width = 10'000;
  request.height = 3'000;
  request.bytes_per_pixel = 4;
  request.planes = 1;
  return request;
}

TEST(TiledPlan, EmptyOperationOrBudgetIsInvalid) {
  struct Case {
    const char* name;
    void (*zero)(TiledRequest&, TiledBudget&);
  };
  const Case cases[] = {
      {"width", [](TiledRequest& r, TiledBudget&) { r.width = 0; }},
      {"height", [](TiledRequest& r, TiledBudget&) { r.height = 0; }},
      {"bytes_per_pixel", [](TiledRequest& r, TiledBudget&) { r.bytes_per_pixel = 0; }},
      {"planes", [](TiledRequest& r, TiledBudget&) { r.planes = 0; }},
      {"max_workers", [](TiledRequest&, TiledBudget& b) { b.max_workers = 0; }},
      {"max_side", [](TiledRequest&, TiledBudget& b) { b.max_side = 0; }},
  };
  for (const Case& c : cases) {
    TiledRequest request = wide_request();
    TiledBudget budget{.bytes = kMax, .max_workers = 4, .max_side = 256};
    c.zero(request, budget);
    auto result = plan(request, budget);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), Error::invalid("empty operation or budget")) << c.name;
    EXPECT_EQ(result.error().message(), "Invalid(\"empty operation or budget\")") << c.name;
  }
}

TEST(TiledPlan, KindsThatNeedASolverOrASourceBound) {
  const TiledBudget budget{.bytes = kMax, .max_workers = 1, .max_side = 256};
  TiledRequest solve = wide_request();
  solve.kind = kKindExactSolve;
  EXPECT_EQ(plan(solve, budget).error(),
            Error::invalid("exact bounded global solver not registered"));
  solve.solver_registered = true;
  EXPECT_TRUE(plan(solve, budget));

  TiledRequest remap = wide_request();
  remap.kind = kKindRemap;
  EXPECT_EQ(plan(remap, budget).error(), Error::invalid("remap source bound missing"));
  remap.source_bound = 1;
  EXPECT_TRUE(plan(remap, budget));

  // Other kinds ignore both fields.
  TiledRequest other = wide_request();
  other.kind = 2;
  EXPECT_TRUE(plan(other, budget));
}

TEST(TiledPlan, FirstFittingSideThenWorkersFillTheBudget) {
  TiledRequest request = wide_request();
  request.reserve_bytes = 77;
  auto one = plan(request, {.bytes = 1'000'000, .max_workers = 1, .max_side = 256});
  ASSERT_TRUE(one);
  EXPECT_EQ(one->side, 256u);
  EXPECT_EQ(one->per_worker, 262'144u);
  EXPECT_EQ(one->workers, 1u);
  EXPECT_EQ(one->total, 262'144u);
  EXPECT_EQ(one->reserve_bytes, 77u);
  EXPECT_EQ(one->request, request);

  auto eight = plan(request, {.bytes = 1'000'000, .max_workers = 8, .max_side = 256});
  ASSERT_TRUE(eight);
  EXPECT_EQ(eight->side, 256u);
  EXPECT_EQ(eight->workers, 3u);  // 1,000,000 ÷ 262,144
  EXPECT_EQ(eight->total, 786'432u);

  // Base bytes come off the budget first and are counted once.
  request.base_bytes = 500'000;
  auto based = plan(request, {.bytes = 1'000'000, .max_workers = 8, .max_side = 256});
  ASSERT_TRUE(based);
  EXPECT_EQ(based->workers, 1u);
  EXPECT_EQ(based->total, 762'144u);
}

TEST(TiledPlan, SideStartsAtTheLargerDimensionAndHalves) {
  struct Case {
    std::uint32_t width, height, max_side;
    std::uint64_t bytes;
    std::uint32_t side;
  };
  const Case cases[] = {
      {100, 300, 1024, kMax, 300},           // larger dimension below the cap
      {10'000, 3'000, 256, 262'143, 128},    // 256² × 4 is one byte too many
      {10'000, 3'000, 256, 4 * 3 * 3, 2},    // halvings 256 … 2 (3 is never tried)
      {10'000, 3'000, 300, 4 * 150 * 150, 150},
      {10'000, 3'000, 256, 4, 1},
  };
  for (const Case& c : cases) {
    TiledRequest request = wide_request();
    request.width = c.width;
    request.height = c.height;
    auto result = plan(request, {.bytes = c.bytes, .max_workers = 1, .max_side = c.max_side});
    ASSERT_TRUE(result) << c.bytes;
    EXPECT_EQ(result->side, c.side) << c.bytes;
    EXPECT_EQ(result->per_worker, 4ull * c.side * c.side) << c.bytes;
  }
}

TEST(TiledPlan, HaloCountsOnlyForHaloKind) {
  TiledRequest request = wide_request();
  request.halo = 16;
  const TiledBudget budget{.bytes = kMax, .max_workers = 1, .max_side = 256};
  EXPECT_EQ(plan(request, budget)->per_worker, 4u * 256 * 256);
  request.kind = kKindHalo;
  auto haloed = plan(request, budget);
  EXPECT_EQ(haloed->side, 256u);
  EXPECT_EQ(haloed->per_worker, 4u * 288 * 288);
}

TEST(TiledPlan, WorkspaceAndPlanesMultiplyPerWorker) {
  TiledRequest request = wide_request();
  request.planes = 3;
  request.workspace = 1'000;
  auto result = plan(request, {.bytes = kMax, .max_workers = 2, .max_side = 64});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->per_worker, 64u * 64 * 4 * 3 + 1'000);
  EXPECT_EQ(result->workers, 2u);
  EXPECT_EQ(result->total, 2 * result->per_worker);
}

TEST(TiledPlan, SourceBoundKeepsEveryWorkerAtLeastThatLarge) {
  TiledRequest request = wide_request();
  request.kind = kKindRemap;
  request.source_bound = 65'536;
  auto fits = plan(request, {.bytes = 262'144, .max_workers = 8, .max_side = 256});
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->side, 256u);
  EXPECT_EQ(fits->per_worker, 262'144u);

  // Halving the side does not shrink the worker, so nothing fits.
  auto refused = plan(request, {.bytes = 200'000, .max_workers = 8, .max_side = 256});
  ASSERT_FALSE(refused);
  const ResourceError* error = refused.error().resource_error();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->needed, 262'144u);
  EXPECT_EQ(error->available, 200'000u);
}

TEST(TiledPlan, BudgetBelowBaseIsRefusedWithTheSideOneWorker) {
  TiledRequest request = wide_request();
  request.planes = 2;
  request.workspace = 10;
  request.base_bytes = 1'000;
  auto result = plan(request, {.bytes = 999, .max_workers = 4, .max_side = 256});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), Error::resource(Resource::WorkingRam, 1'000 + 4 * 2 + 10, 999,
                                            "Image Size"));
  EXPECT_EQ(result.error().message(),
            "Image Size needs 1018 bytes/units of Working RAM; 999 available. Release competing "
            "work, increase this resource limit, or select a supported bounded adapter.");
}

TEST(TiledPlan, OverflowHalvesTheSideBeforeFailing) {
  // At side 256 the workspace overflows; at 8 (64 pixels) it fits.
  TiledRequest request = wide_request();
  request.bytes_per_pixel = 1;
  request.workspace = kMax - 100;
  auto result = plan(request, {.bytes = kMax, .max_workers = 4, .max_side = 256});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->side, 8u);
  EXPECT_EQ(result->per_worker, kMax - 36);
  EXPECT_EQ(result->workers, 1u);
  EXPECT_EQ(result->total, kMax - 36);
}

TEST(TiledPlan, OverflowAtSideOneNamesTheQuantity) {
  struct Case {
    const char* quantity;
    void (*set)(TiledRequest&, TiledBudget&);
  };
  const Case cases[] = {
      {"worker pixels",
       [](TiledRequest& r, TiledBudget&) {
         r.kind = kKindHalo;
         r.halo = std::numeric_limits<std::uint32_t>::max();
       }},
      {"worker pixel bytes",
       [](TiledRequest& r, TiledBudget&) {
         r.source_bound = 2;
         r.bytes_per_pixel = kMax;
       }},
      {"working planes",
       [](TiledRequest& r, TiledBudget&) {
         r.bytes_per_pixel = std::uint64_t{1} << 63;
         r.planes = 2;
       }},
      {"worker workspace", [](TiledRequest& r, TiledBudget&) { r.workspace = kMax; }},
      {"minimum work",
       [](TiledRequest& r, TiledBudget& b) {
         r.base_bytes = kMax;
         b.bytes = 0;
       }},
  };
  for (const Case& c : cases) {
    TiledRequest request = wide_request();
    TiledBudget budget{.bytes = kMax, .max_workers = 4, .max_side = 256};
    c.set(request, budget);
    auto result = plan(request, budget);
    ASSERT_FALSE(result) << c.quantity;
    EXPECT_EQ(result.error(), Error::overflow(c.quantity));
    EXPECT_EQ(result.error().message(), "Overflow(\"" + std::string(c.quantity) + "\")");
  }
}

}  // namespace
}  // namespace zelvo_tiled
