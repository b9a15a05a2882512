// Bulk conversion and transform construction side by side with lcms2, on a
// 4096 x 4096 buffer of random pixels. Each iteration converts the buffer
// with our transform (the timed part) and then with lcms2 (timed
// separately); the counters give both throughputs and `ratio`, ours / lcms2
// (above 1: we are faster).
//
// Serial cases convert row by row on the calling thread (4096 pixels per
// call, below the pool threshold); pool cases hand the whole buffer to one
// call, which cuts it into pieces of 8192 pixels on the pool, and lcms2 gets
// the same pieces through the same parallel loop. lcms2 transforms are made
// with its pixel cache off so that one handle can run on many threads.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "libs/base/parallel.hpp"
#include "libs/cms/builtin.hpp"
#include "libs/cms/profile.hpp"
#include "libs/cms/transform.hpp"
#include "libs/testing/lcms/lcms.hpp"

namespace marblewick_cms::transform {
namespace {

constexpr std::size_t kSide = 4096;
constexpr std::size_t kPixels = kSide * kSide;
constexpr std::size_t kPiece = 8192;  // the pieces our conversion cuts large buffers into
constexpr const char* kSrgbPath = "/usr/share/color/icc/sRGB.icc";
constexpr const char* kWidePath = "/usr/share/color/icc/colord/WideGamutRGB.icc";

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A profile as both engines see it: our parse and lcms2's handle of the same
// bytes.
struct BothProfiles {
  Bytes bytes;
  std::optional<profile::Profile> ours;
  marblewick_testing::lcms::Profile theirs;

  explicit BothProfiles(Bytes b) : bytes(std::move(b)), theirs(bytes) {
    if (bytes.empty()) return;
    if (auto p = profile::Profile::parse(bytes)) ours = std::move(*p);
  }
  bool ok() const { return ours && theirs.handle; }
};

const BothProfiles& srgb() {
  static const BothProfiles p(read_file(kSrgbPath));
  return p;
}
const BothProfiles& wide_gamut() {
  static const BothProfiles p(read_file(kWidePath));
  return p;
}
const BothProfiles& coated_cmyk() {
  static const BothProfiles p([] {
    const auto& bytes = builtin::Builtin::profile(builtin::Builtin::CoatedCmyk).bytes;
    return bytes ? Bytes(*bytes) : Bytes{};
  }());
  return p;
}

// lcms2 at perceptual intent, pixel cache off so one handle runs on many
// threads.
struct LcmsTransform : marblewick_testing::lcms::Transform {
  LcmsTransform(const BothProfiles& a, cmsUInt32Number in, const BothProfiles& b,
                cmsUInt32Number out, cmsUInt32Number flags = 0)
      : Transform(a.theirs, in, b.theirs, out, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE | flags) {}
};

template <class T>
std::vector<T> random_samples(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<T> out(n);
  if constexpr (std::is_floating_point_v<T>) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (auto& v : out) v = unit(rng);
  } else {
    for (auto& v : out) v = static_cast<T>(rng());
  }
  return out;
}

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Times `ours` as the benchmark's time and `theirs` beside it, and reports
// both throughputs in `unit` per second with their ratio.
template <class Ours, class Theirs>
void side_by_side(benchmark::State& state, double units, const char* unit, const Ours& ours,
                  const Theirs& theirs) {
  double ours_s = 0.0, theirs_s = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ours();
    const auto t1 = Clock::now();
    theirs();
    const auto t2 = Clock::now();
    ours_s += seconds(t0, t1);
    theirs_s += seconds(t1, t2);
    state.SetIterationTime(seconds(t0, t1));
  }
  const double n = static_cast<double>(state.iterations()) * units;
  state.counters[std::string("ours_") + unit] = n / ours_s;
  state.counters[std::string("lcms2_") + unit] = n / theirs_s;
  state.counters["ratio"] = theirs_s / ours_s;
}

enum Mode : std::int64_t { kSerial = 0, kPool = 1 };

// One 8-bit (or float) buffer conversion through both engines.
template <class T>
void convert_case(benchmark::State& state, const BothProfiles& from, std::size_t in_stride,
                  cmsUInt32Number in_type, const BothProfiles& to, std::size_t out_stride,
                  cmsUInt32Number out_type, TransformOptions options, bool copy_extra) {
  if (!from.ok() || !to.ok()) {
    state.SkipWithError("profile not available");
    return;
  }
  const auto ours = Transform::with_options(*from.ours, *to.ours, options);
  if (!ours) {
    state.SkipWithError(ours.error().message().c_str());
    return;
  }
  const LcmsTransform theirs(from, in_type, to, out_type, copy_extra ? cmsFLAGS_COPY_ALPHA : 0);
  if (!theirs.handle) {
    state.SkipWithError("lcms2 transform failed");
    return;
  }
  const std::vector<T> src = random_samples<T>(kPixels * in_stride, 1);
  std::vector<T> dst(kPixels * out_stride);
  const bool pool = state.range(0) == kPool;

  const auto convert_ours = [&](std::span<const T> s, std::span<T> d) {
    if constexpr (std::is_same_v<T, float>) {
      ours->convert_f32(s, in_stride, d, out_stride, copy_extra);
    } else {
      ours->convert_u8(s, in_stride, d, out_stride, copy_extra);
    }
  };
  const auto run_ours = [&] {
    if (pool) {
      convert_ours(src, dst);
      return;
    }
    for (std::size_t y = 0; y < kSide; ++y) {
      convert_ours(std::span<const T>(src).subspan(y * kSide * in_stride, kSide * in_stride),
                   std::span<T>(dst).subspan(y * kSide * out_stride, kSide * out_stride));
    }
  };
  const auto run_theirs = [&] {
    const auto piece = [&](std::int64_t lo, std::int64_t hi) {
      cmsDoTransform(theirs.handle, src.data() + static_cast<std::size_t>(lo) * in_stride,
                     dst.data() + static_cast<std::size_t>(lo) * out_stride,
                     static_cast<cmsUInt32Number>(hi - lo));
    };
    if (pool) {
      marblewick_base::parallel_for(0, static_cast<std::int64_t>(kPixels),
                                    static_cast<std::int64_t>(kPiece), piece);
    } else {
      piece(0, static_cast<std::int64_t>(kPixels));
    }
  };
  side_by_side(state, static_cast<double>(kPixels), "Mpix_per_s", [&] { run_ours(); },
               [&] { run_theirs(); });
  // Megapixels rather than pixels in the counters.
  for (const char* key : {"ours_Mpix_per_s", "lcms2_Mpix_per_s"}) {
    state.counters[key] = state.counters[key] / 1e6;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPixels));
}

constexpr TransformOptions kPerceptual{Intent::Perceptual, false, true};

void BM_ConvertRgb8MatrixShaper(benchmark::State& state) {
  convert_case<std::uint8_t>(state, srgb(), 3, TYPE_RGB_8, wide_gamut(), 3, TYPE_RGB_8,
                             kPerceptual, false);
}

// Arg 1: exact_float, as every caller sets it (the full pipeline); 0: the
// fast form.
void BM_ConvertRgbaFloatMatrixShaper(benchmark::State& state) {
  TransformOptions options = kPerceptual;
  options.exact_float = state.range(1) != 0;
  convert_case<float>(state, srgb(), 4, TYPE_RGBA_FLT, wide_gamut(), 4, TYPE_RGBA_FLT, options,
                      true);
}

void BM_ConvertRgb8ToCmyk8(benchmark::State& state) {
  convert_case<std::uint8_t>(state, srgb(), 3, TYPE_RGB_8, coated_cmyk(), 4, TYPE_CMYK_8,
                             kPerceptual, false);
}

void BM_ConvertCmyk8ToRgb8(benchmark::State& state) {
  convert_case<std::uint8_t>(state, coated_cmyk(), 4, TYPE_CMYK_8, srgb(), 3, TYPE_RGB_8,
                             kPerceptual, false);
}

// Arg 0: sRGB to the wide-gamut RGB (matrix/shaper); 1: sRGB to the coated
// CMYK (a baked 33^3 table); 2: the coated CMYK to sRGB (a baked 17^4 table).
void BM_TransformConstruction(benchmark::State& state) {
  const BothProfiles* from = &srgb();
  const BothProfiles* to = &wide_gamut();
  cmsUInt32Number in_type = TYPE_RGB_8, out_type = TYPE_RGB_8;
  if (state.range(0) == 1) to = &coated_cmyk(), out_type = TYPE_CMYK_8;
  if (state.range(0) == 2) from = &coated_cmyk(), to = &srgb(), in_type = TYPE_CMYK_8;
  if (!from->ok() || !to->ok()) {
    state.SkipWithError("profile not available");
    return;
  }
  side_by_side(
      state, 1.0, "per_s",
      [&] { benchmark::DoNotOptimize(Transform::with_options(*from->ours, *to->ours, kPerceptual)); },
      [&] {
        const LcmsTransform t(*from, in_type, *to, out_type);
        benchmark::DoNotOptimize(t.handle);
      });
}

BENCHMARK(BM_ConvertRgb8MatrixShaper)
    ->ArgName("pool")
    ->Arg(kSerial)
    ->Arg(kPool)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertRgbaFloatMatrixShaper)
    ->ArgNames({"pool", "exact"})
    ->Args({kSerial, 1})
    ->Args({kPool, 1})
    ->Args({kSerial, 0})
    ->Args({kPool, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertRgb8ToCmyk8)
    ->ArgName("pool")
    ->Arg(kSerial)
    ->Arg(kPool)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertCmyk8ToRgb8)
    ->ArgName("pool")
    ->Arg(kSerial)
    ->Arg(kPool)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformConstruction)
    ->ArgName("case")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace marblewick_cms::transform
