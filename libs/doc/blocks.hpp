#pragma once
// Immutable blocks shared by every copy of the records that hold them: the
// preserved bytes of a PSD file, EXIF, an ICC profile, a layer's XMP packet.
// A copy of a holder costs one count, never the bytes.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace marblewick_doc {

// An immutable byte block. Equal by content; a null block equals only a
// null block.
struct ByteBlock {
  std::shared_ptr<const std::vector<std::uint8_t>> data;

  friend bool operator==(const ByteBlock& a, const ByteBlock& b);
};

// Immutable shared text. Equal by content.
struct SharedText {
  std::shared_ptr<const std::string> text;

  friend bool operator==(const SharedText& a, const SharedText& b);
};

// A PSD tagged block's key ("lfx2", "luni"...) and its data as read.
using PsdBlock = std::pair<std::array<std::uint8_t, 4>, ByteBlock>;

}  // namespace marblewick_doc
