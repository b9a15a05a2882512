#pragma once
// Loaded font file data by source, so faces of a system file are read once.

#include "libs/text/fonts/blob.hpp"
#include "libs/text/fonts/collection.hpp"

#include <string>
#include <unordered_map>

namespace marblewick_text::fonts {

class SourceCache {
 public:
  // The bytes of a face's source; an empty blob when a file cannot be read
  // (through the whole-file reader, at most 256 MiB).
  FontBlob load(const FontSource& source);

 private:
  std::unordered_map<std::string, FontBlob> files_;
};

}  // namespace marblewick_text::fonts
