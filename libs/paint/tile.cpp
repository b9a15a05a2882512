#include "libs/paint/tile.hpp"

#include "libs/base/json/define.hpp"

#include <algorithm>
#include <array>
#include <fmt/format.h>

namespace marblewick_paint::tile {

namespace json = marblewick_base::json;
using Json = nlohmann::json;

namespace {

// Tile data as read: base64 text or one number 0..1 per sample.
struct DataIn {
  std::vector<std::uint16_t> samples;
  bool from_text = false;
  bool bad_base64 = false;

  static json::Status json_read(const Json& in, DataIn& out, json::ReadMode) {
    if (in.is_string()) {
      out.from_text = true;
      auto bytes = b64_decode(in.get_ref<const std::string&>());
      if (!bytes) return std::unexpected(std::string("invalid base64 in tile data"));
      out.samples.reserve(bytes->size() / 2);
      for (std::size_t i = 0; i + 1 < bytes->size(); i += 2) {
        out.samples.push_back(static_cast<std::uint16_t>((*bytes)[i] | ((*bytes)[i + 1] << 8)));
      }
      return {};
    }
    if (in.is_array() && std::all_of(in.begin(), in.end(), [](const Json& e) { return e.is_number(); })) {
      out.samples.reserve(in.size());
      for (const auto& element : in) {
        const double v = std::clamp(element.get<double>(), 0.0, 1.0);
        out.samples.push_back(static_cast<std::uint16_t>(v * 65535.0 + 0.5));
      }
      return {};
    }
    return std::unexpected(
        json::invalid_type(json::describe(in), "tile data as base64 text or an array of numbers"));
  }
};

struct GrayTileIn {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  DataIn data;
  static constexpr std::string_view json_name = "GrayTile";
  static constexpr auto fields() {
    return json::Fields{json::required("width", &GrayTileIn::width),
                        json::required("height", &GrayTileIn::height),
                        json::required("data", &GrayTileIn::data)};
  }
};

struct StoredTileIn {
  std::string key;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  GrayTile preview;
  static constexpr std::string_view json_name = "StoredTile";
  static constexpr auto fields() {
    return json::Fields{json::required("key", &StoredTileIn::key),
                        json::required("width", &StoredTileIn::width),
                        json::required("height", &StoredTileIn::height),
                        json::required("preview", &StoredTileIn::preview)};
  }
};

// The record layer reads a short array as missing fields; a long one is a
// wrong length too. Tiles take exactly their field count.
json::Status exact_length(const Json& in, std::size_t n, std::string_view what) {
  if (in.is_array() && in.size() != n) {
    return std::unexpected(json::invalid_length(in.size(), json::with_elements(what, n)));
  }
  return {};
}

constexpr std::string_view ALPHABET =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

GrayTile::GrayTile(std::uint32_t w, std::uint32_t h, std::vector<std::uint16_t> samples)
    : width(w), height(h), data(std::make_shared<const std::vector<std::uint16_t>>(std::move(samples))) {}

std::span<const std::uint16_t> GrayTile::samples() const {
  if (!data) return {};
  return {data->data(), data->size()};
}

bool GrayTile::well_formed() const {
  return width > 0 && height > 0 &&
         samples().size() == static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
}

bool GrayTile::operator==(const GrayTile& other) const {
  const auto a = samples();
  const auto b = other.samples();
  return width == other.width && height == other.height && std::equal(a.begin(), a.end(), b.begin(), b.end());
}

GrayTile GrayTile::preview(std::uint32_t max_side) const {
  if (!well_formed()) return GrayTile(1, 1, {0});
  const std::uint64_t m = std::max<std::uint32_t>(max_side, 1);
  const std::uint64_t longest = std::max(width, height);
  const std::uint64_t f = std::max<std::uint64_t>((longest + m - 1) / m, 1);
  const auto w = static_cast<std::uint32_t>((width + f - 1) / f);
  const auto h = static_cast<std::uint32_t>((height + f - 1) / f);
  const auto src = samples();
  std::vector<std::uint16_t> out;
  out.reserve(static_cast<std::size_t>(w) * h);
  for (std::uint64_t j = 0; j < h; ++j) {
    for (std::uint64_t i = 0; i < w; ++i) {
      std::uint64_t sum = 0;
      std::uint64_t count = 0;
      for (std::uint64_t y = f * j; y < std::min<std::uint64_t>(f * j + f, height); ++y) {
        for (std::uint64_t x = f * i; x < std::min<std::uint64_t>(f * i + f, width); ++x) {
          sum += src[y * width + x];
          ++count;
        }
      }
      const std::uint64_t mean = sum / count;
      out.push_back(static_cast<std::uint16_t>((mean + 128) / 257 * 257));
    }
  }
  return GrayTile(w, h, std::move(out));
}

json::Status GrayTile::json_read(const Json& in, GrayTile& out, json::ReadMode mode) {
  if (auto status = exact_length(in, 3, "struct GrayTile"); !status) return status;
  GrayTileIn wire;
  if (auto status = json::detail::read_record(in, wire, mode); !status) return status;
  const std::uint64_t expected = static_cast<std::uint64_t>(wire.width) * wire.height;
  if (expected == 0 || wire.data.samples.size() != expected) {
    return std::unexpected(fmt::format("tile data has {} samples, expected {}\u00d7{}",
                                       wire.data.samples.size(), wire.width, wire.height));
  }
  out = GrayTile(wire.width, wire.height, std::move(wire.data.samples));
  return {};
}

bool GrayTile::json_visit(json::Visitor& v, const GrayTile& tile) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(tile.samples().size() * 2);
  for (const std::uint16_t s : tile.samples()) {
    bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(s >> 8));
  }
  return v.begin_object() && v.key("width") && v.unsigned_integer(tile.width) && v.key("height") &&
         v.unsigned_integer(tile.height) && v.key("data") && v.string(b64_encode(bytes)) && v.end_object();
}

bool StoredTile::operator==(const StoredTile& other) const {
  auto same = [](const std::shared_ptr<const GrayTile>& a, const std::shared_ptr<const GrayTile>& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
  };
  return key == other.key && width == other.width && height == other.height &&
         same(preview, other.preview) && same(full, other.full);
}

json::Status StoredTile::json_read(const Json& in, StoredTile& out, json::ReadMode mode) {
  if (auto status = exact_length(in, 4, "struct StoredTile"); !status) return status;
  StoredTileIn wire;
  if (auto status = json::detail::read_record(in, wire, mode); !status) return status;
  out = StoredTile{.key = std::move(wire.key),
                   .width = wire.width,
                   .height = wire.height,
                   .preview = std::make_shared<const GrayTile>(std::move(wire.preview)),
                   .full = nullptr};
  return {};
}

bool StoredTile::json_visit(json::Visitor& v, const StoredTile& tile) {
  static const GrayTile empty;
  return v.begin_object() && v.key("key") && v.string(tile.key) && v.key("width") &&
         v.unsigned_integer(tile.width) && v.key("height") && v.unsigned_integer(tile.height) &&
         v.key("preview") && GrayTile::json_visit(v, tile.preview ? *tile.preview : empty) &&
         v.end_object();
}

std::string b64_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (n > 1) group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (n > 2) group |= bytes[i + 2];
    for (std::size_t k = 0; k < 4; ++k) {
      out.push_back(k <= n ? ALPHABET[(group >> (18 - 6 * k)) & 0x3F] : '=');
    }
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> b64_decode(std::string_view text) {
  std::string chars;
  chars.reserve(text.size());
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') continue;
    chars.push_back(c);
  }
  if (chars.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(chars.size() / 4 * 3);
  for (std::size_t g = 0; g < chars.size(); g += 4) {
    std::size_t data = 4;
    while (data > 0 && chars[g + data - 1] == '=') --data;
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      int bits = 0;
      if (k < data) {
        bits = sextet(chars[g + k]);
        if (bits < 0) return std::nullopt;
      }
      group = (group << 6) | static_cast<std::uint32_t>(bits);
    }
    const std::size_t yield = data == 4 ? 3 : data == 3 ? 2 : 1;
    for (std::size_t k = 0; k < yield; ++k) out.push_back(static_cast<std::uint8_t>(group >> (16 - 8 * k)));
  }
  return out;
}

}  // namespace marblewick_paint::tile

MW_JSON_ENTRY_POINTS(marblewick_paint::tile::GrayTile);
MW_JSON_ENTRY_POINTS(marblewick_paint::tile::StoredTile);
