#include "libs/text/fonts/system_fonts.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace marblewick_text::fonts {

namespace {

std::atomic<FontPackPaths> pack_hook{nullptr};
std::atomic<bool> scan_stop{false};

}  // namespace

std::vector<std::filesystem::path> fontconfig_files() {
  std::vector<std::filesystem::path> files;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return files;
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(),
                                                                  &FcPatternDestroy);
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
      FcObjectSetBuild(FC_FILE, nullptr), &FcObjectSetDestroy);
  if (pattern && objects) {
    if (FcFontSet* set = FcFontList(config, pattern.get(), objects.get())) {
      for (int i = 0; i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file) {
          files.emplace_back(reinterpret_cast<const char*>(file));
        }
      }
      FcFontSetDestroy(set);
    }
  }
  FcConfigDestroy(config);
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  return files;
}

void set_font_pack_paths(FontPackPaths hook) { pack_hook.store(hook); }

std::vector<std::filesystem::path> font_pack_paths() {
  const FontPackPaths hook = pack_hook.load();
  return hook ? hook() : std::vector<std::filesystem::path>{};
}

void request_font_scan_stop() { scan_stop.store(true); }
bool font_scan_stop_requested() { return scan_stop.load(); }

}  // namespace marblewick_text::fonts
