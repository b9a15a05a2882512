#include "libs/doc/text/runs.hpp"

#include "libs/base/json/texts.hpp"
#include "libs/doc/text/json_impl.hpp"

#include <array>
#include <cstddef>

namespace marblewick_doc::text {

namespace json = marblewick_base::json;

MW_TEXT_JSON_ENTRY_POINTS(TextRun);
MW_TEXT_JSON_ENTRY_POINTS(ParagraphRun);
MW_TEXT_JSON_ENTRY_POINTS(std::vector<TextRun>);
MW_TEXT_JSON_ENTRY_POINTS(std::vector<ParagraphRun>);

namespace {

using Json = nlohmann::json;

// The base reader's steps for a ParagraphRun, with the manifest's reader
// for the style: an object's keys in tree order (unknown ones skipped), then
// the missing fields in field order; or the array form, element by element,
// then its length. The texts and their precedence match deserialize, which
// the tests hold it to.
json::Status read_run_in_manifest(const Json& in, ParagraphRun& out) {
  ParagraphRun run;
  const auto read_len = [&](const Json& node) { return json::detail::read_into(node, run.len); };
  const auto read_style = [&](const Json& node) -> json::Status {
    auto style = deserialize_paragraph_style_in_manifest(node);
    if (!style) return json::detail::fail(std::move(style.error()));
    run.style = *style;
    return {};
  };
  if (in.is_object()) {
    bool seen_len = false;
    bool seen_style = false;
    for (auto it = in.begin(); it != in.end(); ++it) {
      json::Status status;
      if (it.key() == "len") {
        seen_len = true;
        status = read_len(it.value());
      } else if (it.key() == "style") {
        seen_style = true;
        status = read_style(it.value());
      }
      if (!status) return status;
    }
    if (!seen_len) return json::detail::fail(json::missing_field("len"));
    if (!seen_style) return json::detail::fail(json::missing_field("style"));
  } else if (in.is_array()) {
    constexpr std::size_t field_count = 2;
    const std::string what = json::with_elements("struct ParagraphRun", field_count);
    const auto elements = json::detail::elements_of(in);
    if (elements.empty()) return json::detail::fail(json::invalid_length(0, what));
    if (auto status = read_len(elements[0]); !status) return status;
    if (elements.size() < 2) return json::detail::fail(json::invalid_length(1, what));
    if (auto status = read_style(elements[1]); !status) return status;
    if (elements.size() > field_count) {
      return json::detail::fail(json::invalid_length(elements.size(), "fewer elements in array"));
    }
  } else {
    return json::detail::fail(json::invalid_type(json::describe(in), "struct ParagraphRun"));
  }
  out = std::move(run);
  return {};
}

}  // namespace

std::expected<ParagraphRun, std::string> deserialize_paragraph_run_in_manifest(
    const nlohmann::json& node) {
  ParagraphRun run;
  if (auto status = read_run_in_manifest(node, run); !status) {
    return std::unexpected(std::move(status.error()));
  }
  return run;
}

std::expected<std::vector<ParagraphRun>, std::string> deserialize_paragraph_runs_in_manifest(
    const nlohmann::json& node) {
  if (!node.is_array()) {
    return std::unexpected(json::invalid_type(json::describe(node), "a sequence"));
  }
  std::vector<ParagraphRun> runs;
  runs.reserve(node.size());
  for (const auto& element : node) {
    ParagraphRun run;
    if (auto status = read_run_in_manifest(element, run); !status) {
      return std::unexpected(std::move(status.error()));
    }
    runs.push_back(std::move(run));
  }
  return runs;
}

}  // namespace marblewick_doc::text
