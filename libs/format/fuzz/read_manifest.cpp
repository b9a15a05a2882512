// Reading arbitrary bytes as manifest.json: the structure check, the parse,
// the format version, the layer records one by one and the finite-number
// check must give a manifest or an error, never crash, recurse without
// bound or allocate beyond the input's reach.

#include "libs/format/manifest/document.hpp"
#include "libs/format/store.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

using marblewick_format::FormatError;

// The input as the only entry, manifest.json.
class OneEntry final : public marblewick_format::store::ByteSource {
 public:
  explicit OneEntry(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::expected<std::vector<std::uint8_t>, FormatError> get(std::string_view name,
                                                            std::uint64_t max) override {
    if (name != "manifest.json") return std::unexpected(FormatError::corrupt("missing"));
    if (bytes_.size() > max) return std::unexpected(FormatError::limit_exceeded("too large"));
    return bytes_;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OneEntry source(std::vector<std::uint8_t>(data, data + size));
  (void)marblewick_format::store::read_manifest(source, 1 << 20);
  return 0;
}
