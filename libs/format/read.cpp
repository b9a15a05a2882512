#include "libs/format/read.hpp"

#include "libs/base/files/read_whole.hpp"

namespace marblewick_format::read {

std::expected<std::vector<std::uint8_t>, OsError> read_file_with(const std::filesystem::path& path,
                                                                std::size_t chunk_bytes) {
  return marblewick_base::files::read_regular_file(path, kMaxFileBytes, chunk_bytes);
}

OsError too_large() { return marblewick_base::files::file_too_large(kMaxFileBytes); }

OsError out_of_memory(std::uint64_t bytes) {
  return marblewick_base::files::not_enough_memory(bytes);
}

}  // namespace marblewick_format::read
