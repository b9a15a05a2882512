#include "libs/format/store/zip_save.hpp"

#include "libs/base/panic.hpp"
#include "libs/doc/document.hpp"
#include "libs/format/store/objects.hpp"

#include <new>
#include <optional>
#include <system_error>
#include <thread>

namespace marblewick_format::store {
namespace {

FormatError preview_worker_panicked() {
  return FormatError::io(marblewick_base::files::OsError(marblewick_base::files::OsErrorKind::Other,
                                                         "preview worker panicked"));
}

using PreviewResult = std::expected<PreviewList, FormatError>;

PreviewResult previews_caught(const SaveOptions& options) {
  try {
    return previews(options);
  } catch (const marblewick_base::Panic& panic) {
    marblewick_base::report_panic(panic);
  } catch (const std::bad_alloc&) {
  }
  return std::unexpected(preview_worker_panicked());
}

}  // namespace

std::vector<std::pair<std::string, Object>> objects_to_compress(const Prepared& prepared,
                                                                const CompressedCache& cache) {
  std::vector<std::pair<std::string, Object>> items;
  for (const auto& [name, object] : prepared.objects) {
    if (!cache.entries.contains(name)) items.emplace_back(name, object);
  }
  return items;
}

std::expected<ZipSave, FormatError> assemble_zip(const Prepared& prepared,
                                                 const PreviewList& previews, CompressedMap fresh,
                                                 CompressedCache& cache) {
  SaveStats stats = prepared.stats;
  zip::ZipWriter archive;
  if (auto added = archive.add("manifest.json", prepared.manifest); !added) {
    return std::unexpected(std::move(added.error()));
  }
  for (const auto& [name, png] : previews) {
    if (auto added = archive.add(name, png); !added) return std::unexpected(std::move(added.error()));
  }

  CompressedMap admitted;
  std::uint64_t admitted_bytes = 0;
  for (const auto& [name, object] : prepared.objects) {
    SharedBytes bytes;
    if (auto hit = cache.entries.find(name); hit != cache.entries.end()) {
      bytes = std::move(hit->second);
      cache.entries.erase(hit);
      if (object.is_tile()) ++stats.tiles_reused;
    } else {
      ++(object.is_tile() ? stats.tiles_written : stats.blobs_written);
      if (auto made = fresh.find(name); made != fresh.end()) {
        bytes = std::move(made->second);
      } else {
        try {
          bytes = std::make_shared<const std::vector<std::uint8_t>>(object.compressed());
        } catch (const std::bad_alloc&) {
          return std::unexpected(FormatError::io(marblewick_base::files::OsError(
              marblewick_base::files::OsErrorKind::OutOfMemory, "out of memory")));
        }
      }
    }
    if (auto added = archive.add(name, *bytes); !added) {
      return std::unexpected(std::move(added.error()));
    }
    // What the allocation holds counts, not only the bytes in use.
    const std::uint64_t size = bytes->capacity();
    const std::uint64_t room = admitted_bytes > cache.budget ? 0 : cache.budget - admitted_bytes;
    if (size <= room) {
      admitted_bytes += size;
      admitted.emplace(name, std::move(bytes));
    }
  }

  auto finished = std::move(archive).finish();
  if (!finished) return std::unexpected(std::move(finished.error()));
  cache.entries = std::move(admitted);
  return ZipSave{std::move(*finished), stats};
}

std::expected<ZipSave, FormatError> MwickWriter::save_zip(const marblewick_doc::Document& document,
                                                          const SaveOptions& options) {
  const bool thumbnail = options.thumbnail.has_value();
  const bool composite = options.composite.has_value();

  // The preparation half: the manifest, then the objects the cache lacks.
  std::optional<std::expected<Prepared, FormatError>> prepared;
  std::optional<std::expected<CompressedMap, FormatError>> fresh;
  const auto prepare_half = [&] {
    prepared = prepare(document, thumbnail, composite);
    if (*prepared) fresh = par_compress(objects_to_compress(**prepared, caches_->compressed));
  };

  PreviewResult preview_list = PreviewList{};
  if (!thumbnail && !composite) {
    prepare_half();
  } else {
    // The PNG encoding overlaps the preparation.
    std::optional<std::jthread> worker;
    try {
      worker.emplace([&] { preview_list = previews_caught(options); });
    } catch (const std::system_error&) {
      // No thread to be had: the previews are encoded here afterwards.
    }
    prepare_half();
    if (worker) {
      worker->join();
    } else {
      preview_list = previews(options);
    }
  }

  if (!*prepared) return std::unexpected(std::move(prepared->error()));
  if (!*fresh) return std::unexpected(std::move(fresh->error()));
  if (!preview_list) return std::unexpected(std::move(preview_list.error()));
  return assemble_zip(**prepared, *preview_list, std::move(**fresh), caches_->compressed);
}

}  // namespace marblewick_format::store
