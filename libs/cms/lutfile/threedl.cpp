// The ".3dl" format: rows of three numbers, blue fastest, in whatever integer
// scale the file uses.
#include <cmath>

#include <fmt/format.h>

#include "libs/cms/lutfile.hpp"
#include "libs/cms/lutfile/text.hpp"

namespace marblewick_cms::lutfile {

namespace {

// Rows are kept only up to the largest table a valid file can hold; beyond
// that only their count matters (the file is refused either way).
constexpr std::uint64_t kMaxRows = 129ull * 129 * 129;

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

double scale_for(double largest) {
  for (double s : {1.0, 1023.0, 4095.0, 16383.0, 65535.0})
    if (largest <= s) return s;
  return largest;
}

}  // namespace

std::expected<LutFile, LutError> parse_3dl(std::string_view input) {
  std::vector<double> rows;
  std::uint64_t row_count = 0;

  text::Lines lines(input);
  while (auto raw = lines.next()) {
    std::string_view line = *raw;
    if (std::size_t hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    line = text::trim(line);
    if (line.empty() || is_ascii_letter(line.front())) continue;
    std::array<double, 3> v{};
    std::size_t count = 0;
    while (auto token = text::next_token(line)) {
      if (auto x = text::parse_f64(*token)) {
        if (count < 3) v[count] = *x;
        ++count;
      }
    }
    if (count != 3) continue;
    if (++row_count <= kMaxRows) rows.insert(rows.end(), v.begin(), v.end());
  }

  const auto m = static_cast<std::uint64_t>(std::llround(std::cbrt(static_cast<double>(row_count))));
  if (m < 2 || m * m * m != row_count)
    return std::unexpected(LutError{fmt::format("{} rows is not a cube", row_count)});

  LutFile lut;
  lut.size = m;
  if (row_count <= kMaxRows) {
    double largest = 0.0;
    for (double x : rows)
      if (x > largest) largest = x;  // NaN never compares greater
    const double scale = scale_for(largest);
    lut.table.resize(rows.size());
    for (std::uint64_t k = 0; k < row_count; ++k) {
      const std::uint64_t ri = k / (m * m), gi = (k / m) % m, bi = k % m;
      const std::uint64_t at = 3 * (ri + m * (gi + m * bi));
      for (int c = 0; c < 3; ++c)
        lut.table[at + c] = static_cast<float>(rows[3 * k + c] / scale);
    }
  }
  return LutFile::check(std::move(lut));
}

}  // namespace marblewick_cms::lutfile
