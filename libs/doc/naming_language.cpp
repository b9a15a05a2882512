#include "libs/doc/naming_language.hpp"

namespace marblewick_doc::layer_names {

marblewick_base::ContextSlot<bool>& arabic() {
  static marblewick_base::ContextSlot<bool> slot{false};
  return slot;
}

void set_current(std::string_view language_code) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  const bool is_arabic = language_code.size() >= 2 && lower(language_code[0]) == 'a' &&
                         lower(language_code[1]) == 'r' &&
                         (language_code.size() == 2 || language_code[2] == '-' ||
                          language_code[2] == '_');
  arabic().set(is_arabic);
}

}  // namespace marblewick_doc::layer_names
