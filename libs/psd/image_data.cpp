#include "libs/psd/image_data.hpp"

namespace marblewick_psd::image_data {

error::PsdResult<ImageData> ImageData::read(io::Reader& r, const header::Header& header) {
  io::Reader probe = r;
  auto code = probe.u16();
  if (!code) return std::unexpected(code.error());
  const auto method = compression::Compression::from_code(*code);
  const auto stored = probe.bytes_u64(probe.remaining());
  const compression::PlaneLayout layout{header.channels, header.width, header.height, header.depth,
                                        header.large};
  if (auto ok = compression::validate_planes(method, *stored, layout); !ok)
    return std::unexpected(ok.error());
  r = probe;
  return ImageData{method, std::vector<std::uint8_t>(stored->begin(), stored->end())};
}

}  // namespace marblewick_psd::image_data
