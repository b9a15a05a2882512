#include "libs/text/fonts/languages.hpp"

#include <array>
#include <string_view>

namespace marblewick_text::fonts {

namespace {

struct Lang {
  std::uint16_t id;
  std::string_view tag;
};

// The Windows language IDs fonts use most.
constexpr std::array<Lang, 44> kWindows = {{
    {0x0401, "ar-SA"}, {0x0402, "bg-BG"}, {0x0403, "ca-ES"}, {0x0404, "zh-TW"}, {0x0405, "cs-CZ"},
    {0x0406, "da-DK"}, {0x0407, "de-DE"}, {0x0408, "el-GR"}, {0x0409, "en-US"}, {0x040A, "es-ES"},
    {0x040B, "fi-FI"}, {0x040C, "fr-FR"}, {0x040D, "he-IL"}, {0x040E, "hu-HU"}, {0x040F, "is-IS"},
    {0x0410, "it-IT"}, {0x0411, "ja-JP"}, {0x0412, "ko-KR"}, {0x0413, "nl-NL"}, {0x0414, "nb-NO"},
    {0x0415, "pl-PL"}, {0x0416, "pt-BR"}, {0x0418, "ro-RO"}, {0x0419, "ru-RU"}, {0x041A, "hr-HR"},
    {0x041B, "sk-SK"}, {0x041D, "sv-SE"}, {0x041E, "th-TH"}, {0x041F, "tr-TR"}, {0x0421, "id-ID"},
    {0x0422, "uk-UA"}, {0x0424, "sl-SI"}, {0x0425, "et-EE"}, {0x0426, "lv-LV"}, {0x0427, "lt-LT"},
    {0x0429, "fa-IR"}, {0x042A, "vi-VN"}, {0x0439, "hi-IN"}, {0x0804, "zh-CN"}, {0x0809, "en-GB"},
    {0x0816, "pt-PT"}, {0x0C04, "zh-HK"}, {0x1004, "zh-SG"}, {0x1404, "zh-MO"},
}};

// Macintosh language codes.
constexpr std::array<Lang, 12> kMac = {{
    {0, "en"}, {1, "fr"}, {2, "de"}, {3, "it"}, {4, "nl"}, {5, "sv"},
    {6, "es"}, {11, "ja"}, {19, "zh-Hant"}, {23, "ko"}, {32, "ru"}, {33, "zh-Hans"},
}};

}  // namespace

std::optional<std::string> record_language(const BeBytes& data, const sfnt::TableRecord& name,
                                           const sfnt::NameRecord& record) {
  if (record.language >= 0x8000) {
    // Format 1: language-tag records follow the name records.
    const std::uint64_t base = name.offset;
    const auto format = data.u16(base);
    const auto count = data.u16(base + 2);
    const auto storage = data.u16(base + 4);
    if (!format || *format != 1 || !count || !storage) return std::nullopt;
    const std::uint64_t tags_at = base + 6 + std::uint64_t{*count} * 12;
    const auto tag_count = data.u16(tags_at);
    const std::uint32_t index = record.language - 0x8000u;
    if (!tag_count || index >= *tag_count) return std::nullopt;
    const auto length = data.u16(tags_at + 2 + std::uint64_t{index} * 4);
    const auto offset = data.u16(tags_at + 4 + std::uint64_t{index} * 4);
    if (!length || !offset) return std::nullopt;
    const sfnt::NameRecord tag_record{0, 0, 0, 0, base + *storage + *offset, *length};
    std::string tag = sfnt::decode_name(data, tag_record);
    if (tag.empty()) return std::nullopt;
    return tag;
  }
  if (record.platform == 3) {
    for (const auto& l : kWindows) {
      if (l.id == record.language) return std::string(l.tag);
    }
  } else if (record.platform == 1) {
    for (const auto& l : kMac) {
      if (l.id == record.language) return std::string(l.tag);
    }
  }
  return std::nullopt;
}

}  // namespace marblewick_text::fonts
