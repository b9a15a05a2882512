#include "libs/format/autosave/folder.hpp"

#include "libs/base/files/fd.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marblewick_format::autosave {
namespace {

// Calls fn(name, dir_fd) for every entry of the open folder but "." and "..".
template <typename Fn>
void each_entry_at(int dir_fd, Fn fn) {
  const int fd = ::dup(dir_fd);
  if (fd < 0) return;
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return;
  }
  ::rewinddir(listing);
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") fn(name, ::dirfd(listing));
  }
  ::closedir(listing);
}

template <typename Fn>
void each_entry(const std::filesystem::path& dir, Fn fn) {
  auto folder = marblewick_base::files::open_folder(dir);
  if (folder) each_entry_at(folder->get(), fn);
}

}  // namespace

std::vector<FolderEntry> folder_entries_at(int dir_fd) {
  std::vector<FolderEntry> out;
  each_entry_at(dir_fd, [&](const std::string& name, int fd) {
    struct stat st {};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    const EntryKind kind = S_ISDIR(st.st_mode)   ? EntryKind::Folder
                           : S_ISREG(st.st_mode) ? EntryKind::File
                                                 : EntryKind::Other;
    out.push_back({name, kind});
  });
  return out;
}

std::vector<FolderEntry> folder_entries(const std::filesystem::path& dir) {
  auto folder = marblewick_base::files::open_folder(dir);
  if (!folder) return {};
  return folder_entries_at(folder->get());
}

std::vector<std::string> folder_names(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  each_entry(dir, [&](const std::string& name, int) { out.push_back(name); });
  return out;
}

}  // namespace marblewick_format::autosave
