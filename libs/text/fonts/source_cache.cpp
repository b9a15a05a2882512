#include "libs/text/fonts/source_cache.hpp"

#include "libs/base/files/read_whole.hpp"
#include "libs/text/fonts/font_data.hpp"

namespace marblewick_text::fonts {

FontBlob SourceCache::load(const FontSource& source) {
  if (const auto* blob = std::get_if<FontBlob>(&source)) return *blob;
  const auto& path = std::get<std::filesystem::path>(source);
  if (const auto it = files_.find(path.native()); it != files_.end()) return it->second;
  auto bytes = marblewick_base::files::read_regular_file(path, kMaxFontBytes);
  FontBlob blob = bytes ? FontBlob::make(std::move(*bytes)) : FontBlob();
  files_.emplace(path.native(), blob);
  return blob;
}

}  // namespace marblewick_text::fonts
