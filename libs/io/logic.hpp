#pragma once
// Small texts around the brush export: the file name stem and the display
// text of a setting the export cannot carry.

#include <string>
#include <string_view>

namespace marblewick_io::logic {

// `name` made safe as a file name stem (control and reserved characters to
// "_", trimmed of white space and dots, at most 100 characters), or
// `fallback` when nothing is left.
std::string file_stem(std::string_view name, std::string_view fallback);

// The English (language 0) or Arabic (1) text of an unsaved-setting label;
// the label itself for any other label or language.
std::string_view unmapped_label(std::string_view label, int language);

}  // namespace marblewick_io::logic
