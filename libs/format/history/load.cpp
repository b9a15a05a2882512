#include "libs/format/history.hpp"

namespace marblewick_format::history {

std::expected<HistoryArchive, FormatError> load_history_from_bytes(std::span<const std::uint8_t>,
                                                                   const HistoryLoadLimits&) {
  return std::unexpected(FormatError::unsupported("not built yet"));
}

}  // namespace marblewick_format::history
