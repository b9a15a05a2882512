#include "libs/psd/resources.hpp"

#include "libs/psd/io.hpp"

namespace marblewick_psd::resources {

PsdResult<ResolutionInfo> ResolutionInfo::from_bytes(std::span<const std::uint8_t> bytes) {
  io::Reader r(bytes);
  ResolutionInfo info;
  auto h_res = r.u32();
  if (!h_res) return std::unexpected(h_res.error());
  info.h_res = *h_res;
  for (std::uint16_t* field : {&info.h_res_unit, &info.width_unit}) {
    auto v = r.u16();
    if (!v) return std::unexpected(v.error());
    *field = *v;
  }
  auto v_res = r.u32();
  if (!v_res) return std::unexpected(v_res.error());
  info.v_res = *v_res;
  for (std::uint16_t* field : {&info.v_res_unit, &info.height_unit}) {
    auto v = r.u16();
    if (!v) return std::unexpected(v.error());
    *field = *v;
  }
  return info;
}

}  // namespace marblewick_psd::resources
