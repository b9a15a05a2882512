#pragma once
// Removal through folder handles. A folder save opens handles on the
// bundle's folders before it replaces the manifest and removes stale
// previews and objects through them, by name relative to the folder it
// examined, never by a path looked up again. The handles are O_PATH
// descriptors, which need no permission on the folder itself.
//
// remove_tree_at removes a whole folder the same way: every child opened
// relative to its parent without following links, a link removed as
// itself.

#include "libs/base/files/fd.hpp"
#include "libs/format/lib.hpp"

#include <expected>
#include <filesystem>
#include <string_view>

namespace marblewick_format::store {

// One folder held open for the clean-up: searchable only, close-on-exec,
// never through a final link.
class GcDirectory {
 public:
  static std::expected<GcDirectory, FormatError> open(const std::filesystem::path& path);
  // The child folder `name` of this one, opened relative to it.
  std::expected<GcDirectory, FormatError> open_child(std::string_view name) const;

  int fd() const { return fd_.get(); }

 private:
  explicit GcDirectory(marblewick_base::files::Fd fd) : fd_(std::move(fd)) {}

  marblewick_base::files::Fd fd_;
};

// The clean-up handles of one save, in this order: the bundle root,
// "tiles", "blobs", "composite".
class BundleGc {
 public:
  static std::expected<BundleGc, FormatError> open(const std::filesystem::path& root);

  const GcDirectory& root() const { return root_; }
  const GcDirectory& tiles() const { return tiles_; }
  const GcDirectory& blobs() const { return blobs_; }
  const GcDirectory& composite() const { return composite_; }

 private:
  BundleGc(GcDirectory root, GcDirectory tiles, GcDirectory blobs, GcDirectory composite)
      : root_(std::move(root)),
        tiles_(std::move(tiles)),
        blobs_(std::move(blobs)),
        composite_(std::move(composite)) {}

  GcDirectory root_;
  GcDirectory tiles_;
  GcDirectory blobs_;
  GcDirectory composite_;
};

// Removes one managed file of the bundle at `root` through its handle:
// "thumb.png", "composite/preview.png" or an object file in "tiles" or
// "blobs". The path passes the bundle path check first; any other name is
// Unsupported "invalid bundle cleanup target: {}" and removes nothing.
std::expected<void, FormatError> remove_bundle_file(const std::filesystem::path& root,
                                                    const std::filesystem::path& path,
                                                    const BundleGc& gc);

// Removes `name` in the folder `parent_fd` with everything under it. A
// folder is opened relative to its parent without following a link; a
// link or any other non-folder is removed as itself. Nothing there is
// success. Folders nested deeper than 32 levels are left, failing with
// Io.
std::expected<void, FormatError> remove_tree_at(int parent_fd, std::string_view name);

}  // namespace marblewick_format::store
