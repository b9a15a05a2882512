#include "libs/engine/commands/list.hpp"

#include "libs/engine/commands/registry.hpp"
#include "libs/engine/session.hpp"

#include <nlohmann/json.hpp>

namespace marblewick_engine::commands {

namespace {

constexpr std::string_view SELECT_RECT_KEYWORDS =
    "Rectangular Marquee, Elliptical Marquee (\"ellipse\":true), ellipse, oval, circle, "
    "Single Row/Column Marquee (\"line\")";

bool says_no_document(std::string_view reason) {
  return reason.starts_with("no document") || reason.starts_with("no active document") ||
         reason.starts_with("no open document");
}

}  // namespace

nlohmann::json list_entry(const Session& session, const CommandSpec& row,
                          const std::optional<std::string>& reason) {
  nlohmann::json menu = nlohmann::json::array();
  for (std::string_view item : row.menu) menu.push_back(item);
  const bool needs_document =
      reason.has_value() && session.active_doc() == nullptr && says_no_document(*reason);
  nlohmann::json entry = {
      {"disabledReason", reason ? nlohmann::json(*reason) : nlohmann::json(nullptr)},
      {"enabled", !reason.has_value()},
      {"id", row.id},
      {"label", row.label},
      {"menu", std::move(menu)},
      {"needsDocument", needs_document},
      {"params", row.params},
      {"shortcut", row.shortcut ? nlohmann::json(*row.shortcut) : nlohmann::json(nullptr)},
  };
  if (row.id == "select.rect") entry["keywords"] = SELECT_RECT_KEYWORDS;
  return entry;
}

nlohmann::json list_all(const Session& session) {
  nlohmann::json out = nlohmann::json::array();
  for (const CommandSpec& row : registry().entries) {
    std::optional<std::string> reason = row.enabled ? row.enabled(session) : std::nullopt;
    out.push_back(list_entry(session, row, reason));
  }
  return out;
}

}  // namespace marblewick_engine::commands
