#include "libs/doc/naming_language.hpp"

#include "libs/base/utf8.hpp"

#include <nlohmann/json.hpp>

namespace marblewick_doc::layer_names {

namespace {

thread_local bool pin = false;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

marblewick_base::ContextSlot<bool>& arabic() {
  static marblewick_base::ContextSlot<bool> slot{false};
  return slot;
}

bool pinned() { return pin; }
void set_pinned(bool value) { pin = value; }

void set_current(std::string_view language_code) {
  if (equals_ignoring_case(language_code, "auto")) return;
  const std::string_view primary = language_code.substr(0, language_code.find_first_of("-_"));
  arabic().set(equals_ignoring_case(primary, "ar"));
}

void set_unless_pinned(std::string_view language_code) {
  if (!pinned()) set_current(language_code);
}

std::string allocate() { return arabic().get() ? "طبقة 1" : "Layer 1"; }

void apply_dialog_name(const nlohmann::json& dialog, nlohmann::json& params) {
  if (!dialog.is_object()) return;
  const auto name = dialog.find("name");
  if (name == dialog.end() || !name->is_string()) return;
  const std::string& text = name->get_ref<const std::string&>();
  if (marblewick_base::trim_white_space(text).empty()) return;
  const auto edited = dialog.find("__nameEdited");
  const bool was_edited = edited != dialog.end() && edited->is_boolean() && edited->get<bool>();
  if (!was_edited) {
    const auto proposed = dialog.find("__proposedName");
    if (proposed != dialog.end() && proposed->is_string() &&
        proposed->get_ref<const std::string&>() == text) {
      return;
    }
  }
  if (params.is_object()) params["name"] = text;
}

}  // namespace marblewick_doc::layer_names
