#pragma once
// Runs of a text layer: a length in bytes of the layer's UTF-8 text and the
// style of those bytes. The lists a layer stores are taken as they are (too
// short, too long, cutting through a character); readers get runs that
// cover the text exactly from TextLayer::char_runs and paragraph_runs.
//
// JSON: {"len": <integer>, "style": <style object>}, or the array
// [len, style]; both fields required. Neither writing nor reading
// normalises.

#include "libs/base/json/fields.hpp"
#include "libs/doc/text/char_style.hpp"
#include "libs/doc/text/paragraph_style.hpp"

#include <cstdint>
#include <string_view>

namespace marblewick_doc::text {

struct TextRun {
  // Bytes of the text covered, not characters: one two-byte letter is 2.
  std::uint64_t len = 0;
  CharStyle style;

  bool operator==(const TextRun&) const = default;

  static constexpr std::string_view json_name = "TextRun";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("len", &TextRun::len),
        json::required("style", &TextRun::style),
    };
  }
};

// The type commands build these along whole paragraphs, each line break
// counted with the paragraph before it; nothing here enforces that.
struct ParagraphRun {
  std::uint64_t len = 0;  // bytes, as for TextRun
  ParagraphStyle style;

  bool operator==(const ParagraphRun&) const = default;

  static constexpr std::string_view json_name = "ParagraphRun";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("len", &ParagraphRun::len),
        json::required("style", &ParagraphRun::style),
    };
  }
};

}  // namespace marblewick_doc::text
