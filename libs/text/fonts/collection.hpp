#pragma once
// The font collection: every registered face, grouped into families by the
// typographic family name (name ID 16, else 1) or a forced name, with
// case-insensitive family lookup, the generic family lists (sans-serif,
// monospace...) and face matching by weight, slant and width. Faces refer to
// their data by source: a file path (read lazily, through the font data
// cache) or a FontBlob. A family's face list only grows, so indexes handed
// out stay valid.

#include "libs/text/fonts/blob.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace marblewick_text::fonts {

using FontSource = std::variant<std::filesystem::path, FontBlob>;

// The CSS generic families.
enum class Generic : std::uint8_t {
  Serif,
  SansSerif,
  Monospace,
  Cursive,
  Fantasy,
  SystemUi,
  UiSerif,
  UiSansSerif,
  UiMonospace,
  UiRounded,
  Emoji,
  Math,
  Fangsong,
};

struct VariationAxis {
  std::string tag;  // four characters
  float min = 0.0f;
  float def = 0.0f;
  float max = 0.0f;

  friend bool operator==(const VariationAxis&, const VariationAxis&) = default;
};

// One registered face as the collection knows it.
struct CollectionFace {
  FontSource source;
  std::uint32_t index = 0;  // face index inside the file
  float weight = 400.0f;    // 1..1000
  bool italic = false;      // italic or oblique
  float width = 100.0f;     // percent of normal
  std::vector<VariationAxis> axes;
};

using FamilyId = std::uint32_t;

class FontCollection {
 public:
  FontCollection();
  ~FontCollection();
  FontCollection(const FontCollection&);
  FontCollection& operator=(const FontCollection&);
  FontCollection(FontCollection&&) noexcept;
  FontCollection& operator=(FontCollection&&) noexcept;

  // Registers every face of the file; with `forced_family` every face
  // belongs to that family. Answers the families the faces went to (in
  // face order, possibly repeated); nothing for data that does not parse.
  std::vector<FamilyId> register_blob(const FontBlob& blob,
                                      std::optional<std::string_view> forced_family);
  // The same for a file by path; its bytes are read through the caller's
  // font data cache when a face is opened.
  std::vector<FamilyId> register_file(const std::filesystem::path& path);

  std::optional<FamilyId> find_family(std::string_view name) const;  // ignores case
  const std::string& family_name(FamilyId id) const;
  std::vector<FamilyId> family_ids() const;
  std::span<const CollectionFace> faces(FamilyId id) const;

  // Generic family lists: empty until assigned.
  std::span<const FamilyId> generic(Generic g) const;
  void set_generic(Generic g, std::vector<FamilyId> families);

  // The face of the family closest to the request (CSS font matching:
  // width, then slant, then weight); none for a family without faces.
  std::optional<std::uint32_t> match(FamilyId id, float weight, bool italic,
                                     float width) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace marblewick_text::fonts
