#pragma once
// Folders that a cloud service synchronises: scratch files there would be
// uploaded as they are written.

#include <filesystem>

namespace zelvo_scratch::files {

// Without touching the disk: a component of the location's lexical identity
// is "dropbox", "googledrive" or "google drive", or begins with "onedrive"
// or "google drive -" (ASCII case-insensitive); or the location lies in the
// folder named by OneDrive, OneDriveConsumer, OneDriveCommercial, DROPBOX or
// GOOGLE_DRIVE. The locations meaning the system temporary folder test that
// folder.
bool is_synced_path_lexical(const std::filesystem::path& location);

// The same, and when the text alone says no, again on the canonical form of
// the location or of its nearest ancestor that resolves on disk.
bool is_synced_path(const std::filesystem::path& location);

}  // namespace zelvo_scratch::files
