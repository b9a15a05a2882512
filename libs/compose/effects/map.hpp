#pragma once
// The grids and records of the layer-effect maps: the coverage `Map`, the
// work vectors of the one-dimensional distance transform, the sharp-edge
// table of an anti-aliased rim, the kinds of distance field, and the
// coverage masks every field starts from.
//
// Effect maps place pixel centres at integer coordinates: pixel (x, y) is
// the point (x, y) and its row-major index is y * width + x. Distances are
// in pixels between pixel centres.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace marblewick_compose::effects {

// Coverage at or below this (1/510, half an 8-bit step) is empty; above it
// a pixel is non-empty.
inline constexpr float EMPTY_COVERAGE = 0.0019607844f;
// Normalised coverage at or above this (509/510) is full.
inline constexpr float FULL_COVERAGE = 0.9980392f;
// The no-seed value fed to the distance transforms.
inline constexpr float FAR = 1e20f;

// A float field over a rectangle (coverage 0 empty .. 1 covered, distances,
// heights); where it lies in the document belongs to its owner. `data`
// normally holds width * height values, row by row; the functions here
// check that before they index it.
struct Map {
  std::vector<float> data;
  std::size_t width = 0;
  std::size_t height = 0;

  // width x height zeros.
  static Map new_(std::size_t width, std::size_t height);

  // The map translated by (dx, dy) with bilinear interpolation; positions
  // that fall outside the source read `outside`. Non-finite offsets count
  // as 0 and each is clamped to -1e9..1e9. Same size as this map.
  Map shifted(float dx, float dy, float outside) const;
};

// The work vectors of one 1-D transform (`dt1`), made once per worker for
// the longest line it will transform and reused for every row or column.
struct Dt1Scratch {
  std::vector<float> input;         // n: the sampled function f
  std::vector<float> output;        // n: the squared distances
  std::vector<std::size_t> hull;    // n: positions of the lower envelope's parabolas
  std::vector<float> bounds;        // n + 1: boundaries between those parabolas
  std::vector<std::size_t> argmin;  // n: the input position giving each output its minimum

  // Scratch for lines up to n long, all zero.
  static Dt1Scratch new_(std::size_t n);
};

// One pixel of an anti-aliased rim: partly covered, touching both an empty
// and a full pixel. 20 bytes.
struct EdgePixel {
  std::uint32_t pixel = 0;          // y * width + x
  float coverage = 0.0f;            // normalised coverage, above 0, below full
  std::array<float, 2> normal{};    // unit vector towards the covered side; (0, 0) when unknown
  float offset = 0.0f;              // signed distance from the centre to the edge line along
                                    // `normal`: positive when the centre is covered
};
static_assert(sizeof(EdgePixel) == 20);

// The estimated edge of one coverage map. An edge pixel's edge line passes
// through (x, y) - normal * offset, perpendicular to its normal.
struct SharpEdges {
  // One per pixel: 0 for a pixel that is not an edge pixel, else 1 + its
  // position in `edges`. Empty when the map was unusable. A value above the
  // length of `edges` names no edge.
  std::vector<std::uint32_t> index;
  std::vector<EdgePixel> edges;  // ascending pixel order
  std::size_t width = 0;
  std::size_t height = 0;
};

// The kind of distance field asked for by the field dispatcher (the GPU
// compositor keys its cached field textures by this byte).
enum class FieldKind : std::uint8_t {
  Outside = 0,                 // exact outside field
  Inside = 1,                  // exact inside field
  BevelOutside = 2,            // bevel outside field over the sharp edges
  BevelInside = 3,             // bevel inside field over the sharp edges
  OutsideChamfer = 4,          // chamfer outside field
  InvertedOutsideChamfer = 5,  // chamfer outside field of 1 - coverage
  InsideChamfer = 6,           // chamfer inside field
  OutsideAlias = 7,            // the same field as Outside, kept for the GPU compositor's keys
  LocalOutside = 8,            // exact outside field of the local coverage
  LocalOutsideChamfer = 9,     // chamfer outside field of the local coverage
};

// Which pixels a coverage mask marks.
enum class Cover : std::uint8_t {
  Empty,     // coverage <= EMPTY_COVERAGE: the seeds of the inside fields
  NonEmpty,  // coverage > EMPTY_COVERAGE: the seeds of the outside fields
};

// One byte per pixel of `map` (width * height of them), 1 where `which`
// holds. NaN coverage is neither empty nor non-empty (0 in both masks), and
// positions beyond the map's data stay 0. Rows are built in parallel.
std::vector<std::uint8_t> covered(const Map& map, Cover which);

// The height x width transpose of a width x height grid: out[x * height + y]
// = data[y * width + x], walked in 32 x 32 blocks. Values missing from
// `data` read 0; a size that overflows gives an empty vector.
std::vector<float> transpose_map(std::span<const float> data, std::size_t width,
                                 std::size_t height);

}  // namespace marblewick_compose::effects
