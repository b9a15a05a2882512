#pragma once
// The ZIP form of a save, after preparation: which objects still need
// compressing, and the archive laid out from the manifest, the previews and
// every object, with the compressed cache's reuse and admission rules.

#include "libs/format/store.hpp"
#include "libs/format/store/caches.hpp"

#include <string>
#include <utility>
#include <vector>

namespace marblewick_format::store {

// The prepared objects the cache does not hold, in name order.
std::vector<std::pair<std::string, Object>> objects_to_compress(const Prepared& prepared,
                                                                const CompressedCache& cache);

// The archive: manifest.json, the previews in list order, then every object
// in name order, its bytes taken out of `cache` when it holds them (a reused
// tile counted in tiles_reused), else out of `fresh` or compressed here
// (counted as written). Each object's bytes then enter a new cache while
// the admitted sizes stay within the budget; the new cache replaces the old
// one only when every entry was added.
std::expected<ZipSave, FormatError> assemble_zip(const Prepared& prepared,
                                                 const PreviewList& previews, CompressedMap fresh,
                                                 CompressedCache& cache);

}  // namespace marblewick_format::store
