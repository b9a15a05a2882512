#pragma once
// Reading the recovery folder's own entries, for the listing and the sweep.

#include <filesystem>
#include <string>
#include <vector>

namespace marblewick_format::autosave {

enum class EntryKind { Folder, File, Other };

struct FolderEntry {
  std::string name;
  // The entry's own kind: a link is Other.
  EntryKind kind = EntryKind::Other;
};

// The entries of `dir` with their kinds (links not followed), "." and ".."
// left out. An unreadable folder gives none; an entry whose kind cannot be
// told is left out.
std::vector<FolderEntry> folder_entries(const std::filesystem::path& dir);

// The same for the folder open as `dir_fd` (which stays open).
std::vector<FolderEntry> folder_entries_at(int dir_fd);

// The names alone, of every kind.
std::vector<std::string> folder_names(const std::filesystem::path& dir);

}  // namespace marblewick_format::autosave
