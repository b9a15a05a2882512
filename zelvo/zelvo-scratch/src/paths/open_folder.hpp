#pragma once
// Revealing a scratch folder in the desktop's file manager.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zelvo_scratch::paths {

// A program and its argument vector, never passed through a shell.
struct Command {
  std::string program;  // looked up on PATH when it holds no "/"
  std::vector<std::string> args;

  friend bool operator==(const Command&, const Command&) = default;
};

// "xdg-open" with one argument: the display form of the folder made
// absolute (the folder as passed when that fails). An absolute path starts
// with "/", so the opener never reads it as an option or a URL; xdg-open
// refuses "--", so none is passed.
Command open_folder_command(const std::filesystem::path& folder);

// Starts `command` in its own process group with a controlled environment
// (the desktop session's variables only) and only the three standard
// descriptors. The launcher child exits at once and is reaped here; the
// program itself runs detached, so nothing is left to wait for. Fails when
// the program is not found or cannot be executed.
std::expected<void, std::error_code> start_detached(const Command& command);

// What start_detached hands the program: `name=value` entries of the
// current environment whose names are on the desktop-session list, with
// PATH reduced to its absolute entries.
std::vector<std::string> child_environment();

// `program` found on `path_list` (a PATH value), skipping empty and relative
// entries; a program holding "/" is taken as it is. Nothing when not found.
std::optional<std::filesystem::path> find_program(std::string_view program,
                                                  std::string_view path_list);

}  // namespace zelvo_scratch::paths
