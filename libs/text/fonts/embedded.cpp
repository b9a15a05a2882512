#include "libs/text/fonts/embedded.hpp"

#include "libs/text/fonts/font_data.hpp"
#include "libs/text/tables/fallback.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

extern "C" const std::uint8_t mw_text_inter_regular[];
extern "C" const std::uint8_t mw_text_inter_regular_end[];
extern "C" const std::uint8_t mw_text_inter_medium[];
extern "C" const std::uint8_t mw_text_inter_medium_end[];
extern "C" const std::uint8_t mw_text_inter_semibold[];
extern "C" const std::uint8_t mw_text_inter_semibold_end[];
extern "C" const std::uint8_t mw_text_jetbrains_mono_regular[];
extern "C" const std::uint8_t mw_text_jetbrains_mono_regular_end[];

namespace marblewick_text::fonts {

namespace {

// Inflated on first use and kept for the process.
template <const std::uint8_t* Begin, const std::uint8_t* End>
FontBlob inflated() {
  static const std::vector<std::uint8_t> bytes =
      inflate_font({Begin, static_cast<std::size_t>(End - Begin)});
  return FontBlob::wrap_static(bytes);
}

// The file mapped read-only for the rest of the process; empty when it
// cannot be, or is larger than fonts may be.
std::span<const std::uint8_t> map_file(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st {};
  std::span<const std::uint8_t> out;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<std::uint64_t>(st.st_size) <= kMaxFontBytes) {
    void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) out = {static_cast<const std::uint8_t*>(p), static_cast<std::size_t>(st.st_size)};
  }
  ::close(fd);
  return out;
}

FontBlob japanese(std::size_t i) {
  static const std::vector<std::span<const std::uint8_t>> maps = [] {
    std::vector<std::span<const std::uint8_t>> m;
    for (const auto& f : lathe_fonts::embedded_fonts()) m.push_back(map_file(std::string(f.path).c_str()));
    return m;
  }();
  return FontBlob::wrap_static(maps.at(i));
}

}  // namespace

std::vector<EmbeddedFont> embedded_fonts() {
  std::vector<EmbeddedFont> out = {
      {std::nullopt, inflated<mw_text_inter_regular, mw_text_inter_regular_end>()},
      {std::nullopt, inflated<mw_text_inter_medium, mw_text_inter_medium_end>()},
      {std::nullopt, inflated<mw_text_inter_semibold, mw_text_inter_semibold_end>()},
      {std::nullopt, inflated<mw_text_jetbrains_mono_regular, mw_text_jetbrains_mono_regular_end>()},
  };
  const auto& lathe = lathe_fonts::embedded_fonts();
  for (std::size_t i = 0; i < lathe.size(); ++i) out.push_back({lathe[i].family, japanese(i)});
  return out;
}

}  // namespace marblewick_text::fonts
