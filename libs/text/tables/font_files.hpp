#pragma once
// Where the system's font files are: the font folders and the walk that
// collects the font files under them. Nothing here reports an error: an
// unreadable folder or entry just adds nothing.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace marblewick_text::fonts {

// Linux's font folders, in order: /usr/share/fonts, /usr/local/share/fonts,
// then .local/share/fonts and .fonts under HOME when HOME is set. The
// folders need not exist.
std::vector<std::filesystem::path> system_font_dirs();

// Appends every file under `folder` whose extension is ttf, otf, ttc or otc
// in any ASCII case, in listing order. Links are followed; sub-folders are
// entered while `depth` is below 8, so folders down to depth 8 are listed.
// A folder already visited in this walk (same device and inode, as a link
// to an ancestor gives) is not listed again.
void collect_font_files(const std::filesystem::path& folder, std::uint32_t depth,
                        std::vector<std::filesystem::path>& out);

// Whether the last component of `path` has one of the four font extensions
// (its text after the last dot, valid UTF-8, in any ASCII case; a name whose
// only dot is its first character has none).
bool has_font_extension(const std::filesystem::path& path);

}  // namespace marblewick_text::fonts
