// The ".cube" format: reading (3D tables, and 1D tables expanded to 3D) and
// writing 3D tables.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "libs/base/num_text.hpp"
#include "libs/cms/lutfile.hpp"
#include "libs/cms/lutfile/text.hpp"

namespace marblewick_cms::lutfile {

namespace {

using Domain = std::array<float, 3>;

// 1D tables become 3D tables of this many points per axis.
constexpr std::uint64_t kExpandedSize = 33;

std::unexpected<LutError> fail(std::string message) {
  return std::unexpected(LutError{std::move(message)});
}

// Cuts the comment off a line whose leading white space is gone. A quoted
// TITLE keeps a "#" between its quotes.
std::string_view cut_comment(std::string_view line) {
  std::size_t from = 0;
  if (line.starts_with("TITLE")) {
    std::size_t q1 = line.find('"');
    std::size_t q2 = q1 == std::string_view::npos ? q1 : line.find('"', q1 + 1);
    if (q2 != std::string_view::npos) from = q2 + 1;
  }
  std::size_t hash = line.find('#', from);
  return hash == std::string_view::npos ? line : line.substr(0, hash);
}

// Every token of `rest` that reads as a number, in order.
template <std::size_t Max>
std::size_t collect_numbers(std::string_view rest, std::array<float, Max>& out) {
  std::size_t count = 0;
  while (auto token = text::next_token(rest)) {
    if (auto v = text::parse_f32(*token)) {
      if (count < Max) out[count] = *v;
      ++count;
    }
  }
  return count;
}

bool domain_valid(const Domain& lo, const Domain& hi) {
  for (int c = 0; c < 3; ++c)
    if (!std::isfinite(lo[c]) || !std::isfinite(hi[c]) || !(lo[c] < hi[c])) return false;
  return true;
}

std::string debug_list(const Domain& d) {
  using marblewick_base::num_text::debug;
  return fmt::format("[{}, {}, {}]", debug(d[0]), debug(d[1]), debug(d[2]));
}

bool starts_data_line(std::string_view keyword) {
  char c = keyword.front();
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Samples each channel's 1D curve on the 33-point grid, in 32-bit floats.
LutFile expand_1d(std::string title, const std::vector<float>& entries, std::uint64_t n,
                  const Domain& lo, const Domain& hi) {
  LutFile lut;
  lut.title = std::move(title);
  lut.size = kExpandedSize;
  lut.table.reserve(3 * kExpandedSize * kExpandedSize * kExpandedSize);
  const float last = static_cast<float>(n - 1);
  auto sample = [&](std::uint64_t i, int c) {
    const float x = static_cast<float>(i) * 0.03125f;
    float t = (x - lo[c]) / (hi[c] - lo[c]);
    if (!std::isfinite(t)) t = 0.0f;
    t = std::min(std::max(t, 0.0f), 1.0f);
    const float p = t * last;
    const std::uint64_t i0 = std::min(static_cast<std::uint64_t>(std::floor(p)), n - 2);
    const float f = p - static_cast<float>(i0);
    const float a = entries[3 * i0 + c];
    const float b = entries[3 * (i0 + 1) + c];
    const float v = a * (1.0f - f) + b * f;
    if (std::isnan(v)) return 0.0f;
    return std::min(std::max(v, 0.0f), 1.0f);
  };
  for (std::uint64_t bi = 0; bi < kExpandedSize; ++bi)
    for (std::uint64_t gi = 0; gi < kExpandedSize; ++gi)
      for (std::uint64_t ri = 0; ri < kExpandedSize; ++ri) {
        lut.table.push_back(sample(ri, 0));
        lut.table.push_back(sample(gi, 1));
        lut.table.push_back(sample(bi, 2));
      }
  return lut;
}

}  // namespace

std::expected<LutFile, LutError> parse_cube(std::string_view input) {
  std::string title;
  std::uint64_t size_3d = 0;
  std::uint64_t size_1d = 0;
  Domain lo{0.0f, 0.0f, 0.0f};
  Domain hi{1.0f, 1.0f, 1.0f};
  // At most one float per two bytes of text, so bounded by the input.
  std::vector<float> numbers;

  text::Lines lines(input);
  while (auto raw = lines.next()) {
    const std::string_view line = text::trim(cut_comment(text::trim_start(*raw)));
    if (line.empty()) continue;
    std::string_view rest = line;
    const std::string_view keyword = *text::next_token(rest);

    if (keyword == "TITLE") {
      std::string_view t = text::trim(line.substr(5));
      while (t.starts_with('"')) t.remove_prefix(1);
      while (t.ends_with('"')) t.remove_suffix(1);
      title = std::string(t);
    } else if (keyword == "DOMAIN_MIN" || keyword == "DOMAIN_MAX") {
      std::array<float, 3> v{};
      if (collect_numbers(rest, v) != 3) return fail(fmt::format("bad line `{}`", line));
      (keyword == "DOMAIN_MIN" ? lo : hi) = v;
    } else if (keyword == "LUT_3D_SIZE" || keyword == "LUT_1D_SIZE") {
      const bool is_3d = keyword == "LUT_3D_SIZE";
      auto token = text::next_token(rest);
      auto value = token ? text::parse_integer(*token) : std::nullopt;
      if (!value) return fail(is_3d ? "bad LUT_3D_SIZE" : "bad LUT_1D_SIZE");
      // An unsupported 3D size is refused before the data lines it announces
      // are read: a huge size would otherwise store every line first.
      if (is_3d && *value != 0) {
        if (auto supported = LutFile::check_size(*value); !supported) {
          return std::unexpected(std::move(supported.error()));
        }
      }
      (is_3d ? size_3d : size_1d) = *value;
    } else if (keyword == "LUT_3D_INPUT_RANGE" || keyword == "LUT_1D_INPUT_RANGE") {
      std::array<float, 2> v{};
      if (collect_numbers(rest, v) == 2) {
        lo = {v[0], v[0], v[0]};
        hi = {v[1], v[1], v[1]};
      }
    } else if (starts_data_line(keyword)) {
      auto first = text::parse_f32(keyword);
      if (!first) return fail(fmt::format("bad number in `{}`", line));
      std::array<float, 3> v{*first};
      std::array<float, 2> more{};
      std::size_t count = 1 + collect_numbers(rest, more);
      if (count != 3) return fail(fmt::format("bad data line `{}`", line));
      v[1] = more[0];
      v[2] = more[1];
      numbers.insert(numbers.end(), v.begin(), v.end());
    }
  }

  if (size_3d == 0 && size_1d < 2) return fail("no LUT_3D_SIZE in .cube file");
  if (!domain_valid(lo, hi))
    return fail(fmt::format("DOMAIN_MIN {} must lie below DOMAIN_MAX {}", debug_list(lo),
                            debug_list(hi)));
  if (size_3d != 0) {
    return LutFile::check(LutFile{std::move(title), std::move(numbers), size_3d, lo, hi});
  }
  if (size_1d > std::numeric_limits<std::uint64_t>::max() / 3)
    return fail(fmt::format("unsupported 1D LUT size {}", size_1d));
  if (numbers.size() != 3 * size_1d) return fail("no LUT_3D_SIZE in .cube file");
  return LutFile::check(expand_1d(std::move(title), numbers, size_1d, lo, hi));
}

std::string write_cube(const LutFile& lut) {
  using marblewick_base::num_text::display;
  std::string out;
  if (!lut.title.empty()) {
    // Quotes would end the title early and a line break would split the
    // line, so both are replaced to keep the text readable.
    std::string title = lut.title;
    for (char& c : title) {
      if (c == '"') c = '\'';
      if (c == '\r' || c == '\n') c = ' ';
    }
    out += fmt::format("TITLE \"{}\"\n", title);
  }
  out += fmt::format("LUT_3D_SIZE {}\n", lut.size);
  const Domain zero{0.0f, 0.0f, 0.0f};
  const Domain one{1.0f, 1.0f, 1.0f};
  if (lut.domain_min != zero || lut.domain_max != one) {
    const auto& lo = lut.domain_min;
    const auto& hi = lut.domain_max;
    out += fmt::format("DOMAIN_MIN {} {} {}\n", display(lo[0]), display(lo[1]), display(lo[2]));
    out += fmt::format("DOMAIN_MAX {} {} {}\n", display(hi[0]), display(hi[1]), display(hi[2]));
  }
  const std::size_t triples = lut.table.size() / 3;
  out.reserve(out.size() + triples * 27);
  auto it = std::back_inserter(out);
  for (std::size_t k = 0; k < triples; ++k) {
    const float* p = lut.table.data() + 3 * k;
    fmt::format_to(it, "{:.6f} {:.6f} {:.6f}\n", p[0], p[1], p[2]);
  }
  return out;
}

}  // namespace marblewick_cms::lutfile
