#include "libs/format/store/preview.hpp"

#include <atomic>

#include <fmt/format.h>

namespace marblewick_format::store {
namespace {

std::atomic<PngEncoder>& encoder_slot() {
  static std::atomic<PngEncoder> slot{nullptr};
  return slot;
}

}  // namespace

void set_png_encoder(PngEncoder encoder) { encoder_slot().store(encoder); }

std::expected<std::vector<std::uint8_t>, FormatError> png(const PreviewImage& image) {
  const PngEncoder encoder = encoder_slot().load();
  if (encoder == nullptr) {
    return std::unexpected(FormatError::unsupported("preview: no PNG encoder is installed"));
  }
  auto encoded = encoder(image.width, image.height, image.rgba);
  if (!encoded) {
    return std::unexpected(FormatError::unsupported(fmt::format("preview: {}", encoded.error())));
  }
  return std::move(*encoded);
}

}  // namespace marblewick_format::store
