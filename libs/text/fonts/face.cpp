#include "libs/text/fonts/face.hpp"

#include <hb.h>

#include <limits>
#include <vector>

namespace marblewick_text::fonts {

struct Face::Impl {
  FontBlob blob;  // keeps the bytes alive for the font reader
  hb_blob_t* hb_blob = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;

  ~Impl() {
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(hb_blob);
  }
};

namespace {

OutlineSink& sink_of(void* data) { return *static_cast<OutlineSink*>(data); }

hb_draw_funcs_t* draw_funcs() {
  static hb_draw_funcs_t* funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(
        f, [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) {
          sink_of(d).move_to(x, y);
        }, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(
        f, [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) {
          sink_of(d).line_to(x, y);
        }, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(
        f, [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float cx, float cy, float x, float y,
              void*) { sink_of(d).quad_to(cx, cy, x, y); }, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(
        f, [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float c1x, float c1y, float c2x,
              float c2y, float x, float y, void*) { sink_of(d).curve_to(c1x, c1y, c2x, c2y, x, y); },
        nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(
        f, [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, void*) { sink_of(d).close(); },
        nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

}  // namespace

Face::Face(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Face::Face(Face&&) noexcept = default;
Face& Face::operator=(Face&&) noexcept = default;
Face::~Face() = default;

std::optional<Face> Face::open(const FaceRef& ref, std::span<const std::int16_t> coords) {
  const auto bytes = ref.blob.bytes();
  if (bytes.empty() || bytes.size() > std::numeric_limits<unsigned>::max()) return std::nullopt;
  auto impl = std::make_unique<Impl>();
  impl->blob = ref.blob;
  impl->hb_blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                 static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                 nullptr, nullptr);
  impl->face = hb_face_create(impl->hb_blob, ref.index);
  if (hb_face_get_glyph_count(impl->face) == 0) return std::nullopt;
  impl->font = hb_font_create(impl->face);
  if (!coords.empty()) {
    std::vector<int> c(coords.begin(), coords.end());
    hb_font_set_var_coords_normalized(impl->font, c.data(), static_cast<unsigned>(c.size()));
  }
  hb_font_make_immutable(impl->font);
  return Face(std::move(impl));
}

std::uint32_t Face::units_per_em() const { return hb_face_get_upem(impl_->face); }

std::uint32_t Face::glyph_count() const { return hb_face_get_glyph_count(impl_->face); }

std::optional<std::uint32_t> Face::glyph_of(char32_t c) const {
  hb_codepoint_t g = 0;
  if (!hb_font_get_nominal_glyph(impl_->font, c, &g)) return std::nullopt;
  return g;
}

std::vector<char32_t> Face::characters() const {
  hb_set_t* set = hb_set_create();
  hb_face_collect_unicodes(impl_->face, set);
  std::vector<char32_t> out;
  hb_codepoint_t c = HB_SET_VALUE_INVALID;
  while (hb_set_next(set, &c)) {
    hb_codepoint_t g = 0;
    if (hb_font_get_nominal_glyph(impl_->font, c, &g) && g != 0) out.push_back(c);
  }
  hb_set_destroy(set);
  return out;
}

float Face::advance(std::uint32_t glyph) const {
  return static_cast<float>(hb_font_get_glyph_h_advance(impl_->font, glyph));
}

bool Face::draw(std::uint32_t glyph, OutlineSink& sink) const {
  if (glyph >= glyph_count()) return false;
  hb_font_get_glyph_shape(impl_->font, glyph, draw_funcs(), &sink);
  return true;
}

}  // namespace marblewick_text::fonts
