// Curve tags ("curv", "para") and the per-thread curve-sample budget.

#include <string>

#include "libs/cms/profile/decode.hpp"

namespace marblewick_cms::profile {
namespace {

// Sampled curve entries this thread may still decode in the current parse.
thread_local std::uint64_t t_curve_samples_left = kCurveSampleBudget;

// Bytes a "para" of each function type occupies.
constexpr std::size_t kParaSize[5] = {16, 24, 28, 32, 40};
constexpr std::size_t kParaCount[5] = {1, 3, 4, 5, 7};

std::expected<ParsedCurve, CmsError> parse_curv(Bytes b) {
  if (b.size() < 12) return std::unexpected(CmsError::truncated());
  const std::uint32_t n = read_u32(b, 8);
  if (n > kMaxCurveEntries) return std::unexpected(CmsError::invalid("curve too long"));
  if (n == 0) return ParsedCurve{curve::Curve::identity(), 12};
  if (n == 1) {
    if (b.size() < 14) return std::unexpected(CmsError::truncated());
    return ParsedCurve{curve::Curve::gamma(read_u8f8(b, 12)), 14};
  }
  const std::size_t size = 12 + 2 * std::size_t{n};
  if (b.size() < size) return std::unexpected(CmsError::truncated());
  if (auto charged = charge_curve_samples(n); !charged) return std::unexpected(charged.error());
  std::vector<float> samples(n);
  for (std::size_t k = 0; k < n; ++k) samples[k] = read_sample16(b, 12 + 2 * k);
  return ParsedCurve{curve::Curve::table(std::move(samples)), size};
}

std::expected<ParsedCurve, CmsError> parse_para(Bytes b) {
  if (b.size() < 10) return std::unexpected(CmsError::truncated());
  const std::uint16_t type = read_u16(b, 8);
  if (type > 4) {
    return std::unexpected(
        CmsError::unsupported("parametric curve type " + std::to_string(type)));
  }
  const std::size_t size = kParaSize[type];
  if (b.size() < size) return std::unexpected(CmsError::truncated());
  if (type == 0) return ParsedCurve{curve::Curve::gamma(read_s15f16(b, 12)), size};
  curve::ParaParams params{};
  for (std::size_t k = 0; k < kParaCount[type]; ++k) params[k] = read_s15f16(b, 12 + 4 * k);
  return ParsedCurve{curve::Curve::parametric(type, params), size};
}

}  // namespace

void reset_curve_sample_budget() { t_curve_samples_left = kCurveSampleBudget; }

std::uint64_t curve_samples_left() { return t_curve_samples_left; }

std::expected<void, CmsError> charge_curve_samples(std::uint64_t entries) {
  if (entries > t_curve_samples_left) {
    return std::unexpected(CmsError::invalid("the profile's curves hold too many samples"));
  }
  t_curve_samples_left -= entries;
  return {};
}

std::expected<ParsedCurve, CmsError> parse_curve(Bytes from_curve) {
  if (from_curve.size() < 4) return std::unexpected(CmsError::truncated());
  const std::uint32_t type = read_u32(from_curve, 0);
  if (type == sig("curv")) return parse_curv(from_curve);
  if (type == sig("para")) return parse_para(from_curve);
  return std::unexpected(
      CmsError::unsupported("curve type " + debug_quoted(signature_text(type))));
}

std::expected<std::vector<curve::Curve>, CmsError> parse_curves_at(Bytes tag, std::uint64_t start,
                                                                    std::uint32_t n) {
  std::vector<curve::Curve> curves;
  if (n == 0) return curves;
  curves.reserve(n);
  std::uint64_t p = start;
  for (std::uint32_t k = 0; k < n; ++k) {
    if (tag.size() < p) return std::unexpected(CmsError::truncated());
    auto parsed = parse_curve(tag.subspan(static_cast<std::size_t>(p)));
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    curves.push_back(std::move(parsed->curve));
    p += (parsed->size + 3) / 4 * 4;
  }
  return curves;
}

}  // namespace marblewick_cms::profile
