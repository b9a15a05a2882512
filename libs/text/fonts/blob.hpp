#pragma once
// FontBlob: the shared, read-only bytes of one font file (a single font or a
// collection) with a process-unique identifier. Caches key by the
// identifier, never by the address of the bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace marblewick_text::fonts {

class FontBlob {
 public:
  // An empty blob with identifier 0, which no made blob has.
  FontBlob() = default;

  // Takes the bytes; a fresh identifier.
  static FontBlob make(std::vector<std::uint8_t> bytes);
  // Bytes that live as long as the program (embedded or mapped for the
  // whole process), wrapped without copying; a fresh identifier.
  static FontBlob wrap_static(std::span<const std::uint8_t> bytes);
  // Bytes kept alive by `owner` (a mapped file, say); a fresh identifier.
  static FontBlob wrap(std::shared_ptr<const void> owner, std::span<const std::uint8_t> bytes);

  std::uint64_t id() const { return id_; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

  // Copies share the bytes and the identifier.
  friend bool operator==(const FontBlob& a, const FontBlob& b) { return a.id_ == b.id_; }

 private:
  std::shared_ptr<const void> owner_;
  std::span<const std::uint8_t> bytes_;
  std::uint64_t id_ = 0;
};

// One face of a font file: the file's bytes and the face's index in it.
struct FaceRef {
  FontBlob blob;
  std::uint32_t index = 0;

  friend bool operator==(const FaceRef&, const FaceRef&) = default;
};

}  // namespace marblewick_text::fonts
