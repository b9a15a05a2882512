#pragma once
// Where the system's fonts come from besides the font folders: the files
// fontconfig knows, and the files of installed font packs (a hook, empty
// until the font pack library installs it before the warm-up).

#include <filesystem>
#include <vector>

namespace marblewick_text::fonts {

// Every font file fontconfig lists, sorted, without duplicates; empty when
// fontconfig cannot be initialised.
std::vector<std::filesystem::path> fontconfig_files();

using FontPackPaths = std::vector<std::filesystem::path> (*)();
// Installs the font pack lister; null restores the empty default.
void set_font_pack_paths(FontPackPaths hook);
std::vector<std::filesystem::path> font_pack_paths();

// Asks a running system font scan to stop at its next file (at shutdown);
// the database then holds the fonts loaded so far.
void request_font_scan_stop();
bool font_scan_stop_requested();

}  // namespace marblewick_text::fonts
