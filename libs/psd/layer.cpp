#include "libs/psd/layer.hpp"

namespace marblewick_psd::layer {

using error::Limit;
using error::PsdError;

PsdResult<Rect> Rect::read(io::Reader& r) {
  io::Reader probe = r;
  Rect rect;
  for (std::int32_t* field : {&rect.top, &rect.left, &rect.bottom, &rect.right}) {
    auto v = probe.i32();
    if (!v) return std::unexpected(v.error());
    *field = *v;
  }
  r = probe;
  return rect;
}

PsdResult<std::pair<std::uint64_t, std::uint64_t>> Rect::size() const {
  const std::int64_t width = std::int64_t{right} - left;
  const std::int64_t height = std::int64_t{bottom} - top;
  if (width < 0 || height < 0)
    return std::unexpected(PsdError::invalid("rectangle has negative size"));
  const auto w = static_cast<std::uint64_t>(width);
  const auto h = static_cast<std::uint64_t>(height);
  if (w > MAX_SIDE || h > MAX_SIDE) return std::unexpected(PsdError::limit(Limit::LayerDimensions));
  return std::pair{w, h};
}

void Rect::write(io::Bytes& out) const {
  io::put_i32(out, top);
  io::put_i32(out, left);
  io::put_i32(out, bottom);
  io::put_i32(out, right);
}

}  // namespace marblewick_psd::layer
