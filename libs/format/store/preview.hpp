#pragma once
// The PNG previews of a save ("thumb.png", "composite/preview.png"). The
// writer never renders: the caller passes the images (SaveOptions), and the
// PNG encoding goes through one hook that the session installs from the
// image codecs when it starts, since this library never depends on them.

#include "libs/format/lib.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace marblewick_format::store {

// Width, height and RGBA8 bytes in; the PNG bytes, or the codec's error text.
using PngEncoder = std::expected<std::vector<std::uint8_t>, std::string> (*)(
    std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba);

// Installs the encoder (null removes it). Safe from any thread; install it
// once, before the first save.
void set_png_encoder(PngEncoder encoder);

// (entry name, PNG bytes): the thumbnail, then the composite, each only when
// given.
using PreviewList = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

// One preview as PNG. Unsupported "preview: {}" with the encoder's text (no
// encoder installed: "no PNG encoder is installed").
std::expected<std::vector<std::uint8_t>, FormatError> png(const PreviewImage& image);

// The previews the options carry; with both, the composite is encoded on a
// thread of its own. The thumbnail's error wins over the composite's; a
// composite thread that fails abnormally is Io "preview worker panicked".
std::expected<PreviewList, FormatError> previews(const SaveOptions& options);

}  // namespace marblewick_format::store
