// Profile identity: the content hash of a profile's ICC image and the two
// comparisons built on it, by bytes and by colour.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "libs/base/siphash.hpp"
#include "libs/cms/builtin.hpp"
#include "libs/cms/profile.hpp"
#include "libs/cms/transform.hpp"

namespace marblewick_cms::profile {
namespace {

// The image's length goes first, so an image and the same image with bytes
// appended never share a message prefix.
std::uint64_t image_hash(const std::vector<std::uint8_t>& image) {
  std::array<std::byte, 8> length{};
  const std::uint64_t n = image.size();
  for (std::size_t i = 0; i < length.size(); ++i) {
    length[i] = static_cast<std::byte>(n >> (8 * i));
  }
  marblewick_base::SipHasher13 hasher;
  hasher.write(length);
  hasher.write(std::as_bytes(std::span(image)));
  return hasher.finish();
}

bool same_image(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  return &a == &b || a == b;
}

// Probe colours per channel for the colour comparison: 17 levels (steps of
// 1/16) up to three channels, 9 (steps of 1/8) for four.
std::uint32_t probe_levels(std::uint32_t channels) { return channels <= 3 ? 17 : 9; }

// Decoded version 4 Lab (normalised codes) and the distance between two.
double lab_distance(std::span<const float> e, std::span<const float> f) {
  const double dl = 100.0 * static_cast<double>(e[0]) - 100.0 * static_cast<double>(f[0]);
  const double da = (255.0 * static_cast<double>(e[1]) - 128.0) -
                    (255.0 * static_cast<double>(f[1]) - 128.0);
  const double db = (255.0 * static_cast<double>(e[2]) - 128.0) -
                    (255.0 * static_cast<double>(f[2]) - 128.0);
  return std::sqrt(dl * dl + da * da + db * db);
}

}  // namespace

std::uint64_t Profile::content_hash() const {
  if (const auto held = hash.get()) return *held;
  // An image without stored bytes is encoded for the hash and dropped.
  const SharedBytes image = to_bytes();
  // The cell is the one part of a profile that changes after it is built
  // (fill is atomic and first-store-wins), also for profiles held const.
  return hash.fill(image_hash(*image));
}

bool Profile::same_bytes(const Profile& a, const Profile& b) {
  if (a.bytes && a.bytes == b.bytes) return true;
  if (a.content_hash() != b.content_hash()) return false;
  const SharedBytes image_a = a.to_bytes();
  const SharedBytes image_b = b.to_bytes();
  return same_image(*image_a, *image_b);
}

bool Profile::same_colors(const Profile& a, const Profile& b) {
  if (same_bytes(a, b)) return true;
  if (a.color_space != b.color_space) return false;
  const std::uint32_t n = a.color_space.channels();
  if (n == 0 || n > 4) return false;

  // Built for this comparison only, never through the transform cache.
  const Profile& lab = builtin::Builtin::profile(builtin::Builtin::LabD50);
  const transform::TransformOptions options{.intent = Intent::RelativeColorimetric,
                                            .black_point_compensation = false,
                                            .exact_float = true};
  const auto to_lab_a = transform::Transform::with_options(a, lab, options);
  if (!to_lab_a) return false;
  const auto to_lab_b = transform::Transform::with_options(b, lab, options);
  if (!to_lab_b) return false;

  const std::uint32_t levels = probe_levels(n);
  std::uint32_t probes = 1;
  for (std::uint32_t c = 0; c < n; ++c) probes *= levels;
  const float step = 1.0f / static_cast<float>(levels - 1);  // 1/16 or 1/8: exact

  std::array<float, transform::kMaxChannels> in{}, out_a{}, out_b{};
  for (std::uint32_t i = 0; i < probes; ++i) {
    // Channel 0 varies fastest.
    std::uint32_t rest = i;
    for (std::uint32_t c = 0; c < n; ++c) {
      in[c] = static_cast<float>(rest % levels) * step;
      rest /= levels;
    }
    to_lab_a->pipeline.eval(in, out_a);
    to_lab_b->pipeline.eval(in, out_b);
    const double distance = lab_distance(out_a, out_b);
    if (!(distance <= 0.5)) return false;  // NaN refuses too
  }
  return true;
}

}  // namespace marblewick_cms::profile
