#include "libs/format/finite.hpp"

#include <fmt/format.h>

#include <string_view>
#include <utility>

namespace marblewick_format::finite {

std::expected<void, FiniteError> Check::float_(std::string path, bool finite) {
  if (finite) return {};
  path.erase(0, path.find_first_not_of('.'));
  return std::unexpected(FiniteError{FiniteError::NonFiniteAt, std::move(path)});
}

std::optional<std::string> Check::number(std::string_view path,
                                         const marblewick_base::json::Number& number) {
  std::expected<void, FiniteError> tested =
      float_(std::string(path), marblewick_base::json::is_finite(number));
  if (tested) return std::nullopt;
  return std::move(tested.error().text);
}

FormatError save_error(const FiniteError& error) {
  if (error.kind == FiniteError::NonFiniteAt) return FormatError::non_finite(error.text);
  return FormatError::unsupported(fmt::format("manifest: {}", error.text));
}

std::optional<FormatError> load_error(const FiniteError& error) {
  if (error.kind == FiniteError::NonFiniteAt) {
    return FormatError::corrupt(fmt::format("`{}` is out of range", error.text));
  }
  return std::nullopt;
}

}  // namespace marblewick_format::finite
