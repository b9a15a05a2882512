#include "libs/format/store/preview.hpp"

#include "libs/base/panic.hpp"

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

using Encoded = std::expected<std::vector<std::uint8_t>, FormatError>;

// png() with nothing thrown out of it: what a worker thread runs.
Encoded png_caught(const PreviewImage& image) {
  try {
    return png(image);
  } catch (const marblewick_base::Panic& panic) {
    marblewick_base::report_panic(panic);
  } catch (const std::bad_alloc&) {
  }
  return std::unexpected(preview_worker_panicked());
}

}  // namespace

std::expected<PreviewList, FormatError> previews(const SaveOptions& options) {
  std::optional<Encoded> thumb;
  std::optional<Encoded> composite;
  if (options.thumbnail && options.composite) {
    std::optional<std::jthread> worker;
    try {
      worker.emplace([&] { composite = png_caught(*options.composite); });
    } catch (const std::system_error&) {
      // No thread to be had: the composite is encoded here afterwards.
    }
    thumb = png(*options.thumbnail);
    if (worker) {
      worker->join();
    } else {
      composite = png(*options.composite);
    }
  } else if (options.thumbnail) {
    thumb = png(*options.thumbnail);
  } else if (options.composite) {
    composite = png(*options.composite);
  }

  if (thumb && !*thumb) return std::unexpected(std::move(thumb->error()));
  if (composite && !*composite) return std::unexpected(std::move(composite->error()));
  PreviewList list;
  if (thumb) list.emplace_back("thumb.png", std::move(**thumb));
  if (composite) list.emplace_back("composite/preview.png", std::move(**composite));
  return list;
}

}  // namespace marblewick_format::store
