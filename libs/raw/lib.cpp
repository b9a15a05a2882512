#include "libs/raw/lib.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "libs/raw/cr3.hpp"
#include "libs/raw/tiff.hpp"

namespace marblewick_raw {

namespace {

using sensor::RawFormat;

bool is_cr3(std::span<const std::uint8_t> b) { return b.size() >= 12 && std::memcmp(b.data() + 4, "ftypcrx ", 8) == 0; }

enum class Header { None, Tiff, Panasonic, Olympus };

Header header(std::span<const std::uint8_t> b) {
  if (b.size() < 4) return Header::None;
  const auto is = [&](std::uint8_t a, std::uint8_t c, std::uint8_t d, std::uint8_t e) {
    return b[0] == a && b[1] == c && b[2] == d && b[3] == e;
  };
  if (is(0x49, 0x49, 0x2A, 0x00) || is(0x4D, 0x4D, 0x00, 0x2A)) return Header::Tiff;
  if (is(0x49, 0x49, 0x55, 0x00)) return Header::Panasonic;
  if (is(0x49, 0x49, 0x52, 0x4F) || is(0x49, 0x49, 0x52, 0x53) || is(0x4D, 0x4D, 0x4F, 0x52)) return Header::Olympus;
  return Header::None;
}

bool starts_with_upper(const std::string& make, std::string_view word) {
  if (make.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = make[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<RawFormat> identify(std::span<const std::uint8_t> b) {
  const std::size_t n = b.size();
  if (is_cr3(b)) return RawFormat::Cr3;
  if (n >= 15 && std::memcmp(b.data(), "FUJIFILMCCD-RAW", 15) == 0) return RawFormat::Raf;
  if (n <= 3) return std::nullopt;
  const Header h = header(b);
  if (h == Header::None || n < 8) return std::nullopt;
  if (h == Header::Panasonic) return RawFormat::Rw2;
  if (h == Header::Olympus) return RawFormat::Orf;
  if (n >= 11 && b[8] == 'C' && b[9] == 'R' && b[10] == 2) return RawFormat::Cr2;
  const tiff::Tiff t = *tiff::Tiff::from_header(b);
  const auto ifds = t.all_ifds();
  for (const tiff::Ifd& ifd : ifds) {
    if (ifd.find(50706)) return RawFormat::Dng;
  }
  const bool cfa = std::any_of(ifds.begin(), ifds.end(), [&](const tiff::Ifd& ifd) {
    const tiff::IfdEntry* e = ifd.find(262);
    const auto v = e ? t.uint(*e, 0) : std::nullopt;
    return v == 32803u || v == 34892u;
  });
  const auto make = t.first_ascii(ifds, 271);
  if (cfa) {
    if (!make) return RawFormat::TiffEp;
    if (starts_with_upper(*make, "NIKON")) return RawFormat::Nef;
    if (starts_with_upper(*make, "SONY")) return RawFormat::Arw;
    if (starts_with_upper(*make, "PENTAX") || starts_with_upper(*make, "RICOH")) return RawFormat::Pef;
    if (starts_with_upper(*make, "OLYMPUS") || starts_with_upper(*make, "OM DIGITAL")) return RawFormat::Orf;
    return RawFormat::TiffEp;
  }
  // A Sony file without CFA data: tag 0x7000 somewhere and a Sony make.
  const bool sony_tag = std::any_of(ifds.begin(), ifds.end(), [](const tiff::Ifd& ifd) { return ifd.find(28672); });
  if (sony_tag && make && starts_with_upper(*make, "SONY")) return RawFormat::Arw;
  return std::nullopt;
}

std::optional<std::uint16_t> orientation(std::span<const std::uint8_t> b) {
  if (is_cr3(b)) return cr3::read(b).orientation;
  if (header(b) == Header::None || b.size() < 8) return std::nullopt;
  const tiff::Tiff t = *tiff::Tiff::from_header(b);
  const auto ifd = t.ifd_at(t.first_ifd);
  if (!ifd) return std::nullopt;
  const tiff::IfdEntry* e = ifd->find(274);
  const auto v = e ? t.uint(*e, 0) : std::nullopt;
  if (v && *v >= 1 && *v <= 8) return static_cast<std::uint16_t>(*v);
  return std::nullopt;
}

}  // namespace marblewick_raw
