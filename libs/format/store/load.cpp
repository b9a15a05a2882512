#include "libs/format/store.hpp"

#include "libs/base/json/entry.hpp"
#include "libs/base/json/parse.hpp"
#include "libs/doc/document.hpp"
#include "libs/format/convert/load.hpp"
#include "libs/format/finite.hpp"
#include "libs/format/manifest/document.hpp"
#include "libs/format/manifest/layer.hpp"
#include "libs/format/store/layer_records.hpp"
#include "libs/format/store/load_checks.hpp"
#include "libs/format/store/load_fetch.hpp"
#include "libs/format/store/manifest_check.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace marblewick_format::store {
namespace json = marblewick_base::json;

std::expected<manifest::Manifest, FormatError> read_manifest(ByteSource& source,
                                                             std::uint64_t max_bytes) {
  auto bytes = source.get("manifest.json", max_bytes);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (auto ok = check_manifest_depth(text); !ok) return std::unexpected(std::move(ok.error()));
  // The structure check above bounds nesting; the parse's own is no stricter.
  auto tree = json::parse(text, json::Limits{.depth = kManifestMaxDepth, .values = kManifestMaxValues});
  if (!tree) return std::unexpected(FormatError::json(std::move(tree.error().message)));
  bytes->clear();
  bytes->shrink_to_fit();

  if (auto ok = manifest::check_format_version(*tree); !ok) return std::unexpected(std::move(ok.error()));
  std::optional<nlohmann::json> layers = take_array(*tree, "/document/layers");
  auto root = json::read<manifest::Manifest>(*tree);
  if (!root) return std::unexpected(FormatError::json(std::move(root.error())));
  tree->clear();
  if (layers) {
    auto read = layers_from_json(*layers);
    if (!read) return std::unexpected(std::move(read.error()));
    root->document.layers = std::move(*read);
  } else {
    root->document.layers.clear();
  }

  if (auto finite = finite::check(*root); !finite) {
    if (auto error = finite::load_error(finite.error())) return std::unexpected(std::move(*error));
  }
  return std::move(*root);
}

std::expected<marblewick_doc::Document, FormatError> load(ByteSource& source,
                                                          const LoadLimits& limits) {
  auto root = read_manifest(source, limits.max_manifest_bytes);
  if (!root) return std::unexpected(std::move(root.error()));
  const auto& size = root->document.size;
  if (auto ok = check_canvas(size.width, size.height, limits); !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  LoadFetch fetch(source, limits);
  convert::Loader loader(fetch, limits.keep_ids);
  return loader.document(root->document);
}

}  // namespace marblewick_format::store
