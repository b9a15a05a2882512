#pragma once
// Pattern swatches as repeating tiles: a pattern converted once to RGBA as it
// looks in the document's colour mode (premultiplied, so bilinear sampling
// never darkens edges against transparency), placed on the canvas and
// sampled with wrap-around; and the per-render cache of those tiles.

#include "libs/color/color.hpp"
#include "libs/doc/pattern.hpp"
#include "libs/geom/rect.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

namespace marblewick_base {
template <class T>
class OnceCell;
}

namespace marblewick_compose::pattern {

// Patterns larger than this many pixels are never rendered.
inline constexpr std::uint64_t MAX_PATTERN_PIXELS = 67'108'864;
// A pattern the cache has no room for is still built, up to this size.
inline constexpr std::uint64_t MAX_UNCACHED_PIXELS = 16'777'216;
// The tile bytes one render may cache (64 MiB), and the most patterns.
inline constexpr std::uint64_t PATTERN_BUDGET = 67'108'864;
inline constexpr std::size_t MAX_CACHED_PATTERNS = 64;

// Immutable pattern pixels, shared between threads.
struct Tile {
  std::uint32_t width = 0;  // at least 1
  std::uint32_t height = 0;
  // width × height pixels, row by row: R·A, G·A, B·A, A.
  std::vector<std::array<float, 4>> pixels;

  // An uncached tile of the pattern as it looks in RGB; null for an empty
  // pattern or one above MAX_PATTERN_PIXELS.
  static std::shared_ptr<const Tile> new_(const marblewick_doc::pattern::Pattern& pattern);

  // Straight RGBA at tile coordinates (u, v), bilinear between pixel
  // centres (pixel i's centre is i + 0.5), wrapping around both edges.
  // Colour is the premultiplied sum over the alpha sum (zeros when that is
  // not positive); alpha is the sum, at most 1.
  std::array<float, 4> sample(double u, double v) const;
};

// Where a pattern sits on the canvas.
struct Placement {
  double origin_x = 0.0;  // document pixels
  double origin_y = 0.0;
  double cos = 1.0;  // of the pattern's angle
  double sin = 0.0;
  double inverse_scale = 1.0;

  // Origin at the phase, moved to the frame's top-left corner when linked
  // (and the frame is not empty); the angle in degrees; a scale that is not
  // finite or not above 0.001 counts as 1.
  static Placement new_(const marblewick_geom::Rect& frame, bool link, float phase_x,
                        float phase_y, float scale, float angle);

  // The tile coordinates of the centre of pixel (x, y).
  std::array<double, 2> map(std::int32_t x, std::int32_t y) const;
};

// The pattern's pixels as straight sRGB RGBA over (0, 0)..(width, height),
// as they look in `mode`: Grayscale, Bitmap and Duotone turn them grey
// (Rec. 601 luma), CMYK passes them through the active CMYK space and back;
// other modes, or the pattern's own mode, leave them unchanged. Empty for an
// empty pattern, one above MAX_PATTERN_PIXELS, or one whose buffer the
// available memory refuses.
std::vector<std::array<float, 4>> pattern_rgba(const marblewick_doc::pattern::Pattern& pattern,
                                               marblewick_color::ColorMode mode);

// Straight RGBA for every pixel of `target`, row by row, on the calling
// thread.
std::vector<std::array<float, 4>> render(const Tile& tile, const Placement& placement,
                                         const marblewick_geom::Rect& target);

// The colour mode patterns are shown in for a document of `mode`: Bitmap and
// Duotone as Grayscale, Indexed and Multichannel as Rgb, others as they are.
marblewick_color::ColorMode display_mode(marblewick_color::ColorMode mode);

// The pattern tiles of one render, created by the render's caller and
// shared by its threads. Each pattern record is built at most once while
// concurrent requests for it wait; at most MAX_CACHED_PATTERNS are kept and
// their bytes charged against the budget; what does not fit is built for
// each request instead (up to MAX_UNCACHED_PIXELS). `patterns` must outlive
// the cache: records are known by their address.
class PreparedPatterns {
 public:
  // `mode` is the mode patterns are shown in (display_mode of the
  // document's).
  PreparedPatterns(std::span<const marblewick_doc::pattern::Pattern> patterns,
                   marblewick_color::ColorMode mode, std::uint64_t budget = PATTERN_BUDGET);
  ~PreparedPatterns();
  PreparedPatterns(const PreparedPatterns&) = delete;
  PreparedPatterns& operator=(const PreparedPatterns&) = delete;

  // The tile of the pattern pattern::find gives for (id, name); null when
  // none is found, it is empty or too large.
  // Callable from any thread; the cache's own state is behind its mutex.
  std::shared_ptr<const Tile> get(std::string_view id, std::string_view name) const;

  marblewick_color::ColorMode mode() const { return mode_; }
  // Bytes charged so far (16 per pixel of each cached pattern).
  std::uint64_t charged() const;

 private:
  using Slot = marblewick_base::OnceCell<std::shared_ptr<const Tile>>;

  std::span<const marblewick_doc::pattern::Pattern> patterns_;
  marblewick_color::ColorMode mode_;
  std::uint64_t budget_;
  mutable std::mutex mutex_;
  mutable std::uint64_t charged_ = 0;
  mutable std::map<const marblewick_doc::pattern::Pattern*, std::shared_ptr<Slot>> slots_;
};

}  // namespace marblewick_compose::pattern
