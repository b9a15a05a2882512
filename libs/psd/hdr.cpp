#include "libs/psd/hdr.hpp"

#include <bit>
#include <cstdint>
#include <string_view>

namespace marblewick_psd::hdr {

namespace {

void put_f32(io::Bytes& out, float v) { io::put_u32(out, std::bit_cast<std::uint32_t>(v)); }

void put_zeros(io::Bytes& out, std::size_t n) { out.insert(out.end(), n, 0); }

}  // namespace

io::Bytes default_toning_data() {
  io::Bytes out;
  out.reserve(110);
  io::put_key(out, "hdrt");
  io::put_u32(out, 3);
  put_f32(out, 0.23f);
  io::put_u32(out, 2);
  // The toning curve: its name with one NUL unit, then its data.
  io::put_u32(out, 7);
  for (const char c : std::string_view("Linear")) io::put_u16(out, static_cast<std::uint16_t>(c));
  io::put_u16(out, 0);
  for (const std::uint16_t v : {2, 2, 0, 0, 255, 255}) io::put_u16(out, v);
  io::put_u8(out, 1);
  io::put_u8(out, 1);
  put_zeros(out, 8);
  put_f32(out, 16.0f);
  io::put_u32(out, 1);
  put_zeros(out, 4);
  put_f32(out, 1.0f);

  io::put_key(out, "hdra");
  io::put_u32(out, 6);
  put_zeros(out, 4);
  put_f32(out, 20.0f);
  put_f32(out, 30.0f);
  put_zeros(out, 8);
  put_f32(out, 1.0f);
  put_zeros(out, 6);
  return out;
}

}  // namespace marblewick_psd::hdr
