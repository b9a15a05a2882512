#pragma once
// Runs an outside program that serves a test as a reference (Python's
// zipfile, unzip): found on PATH, started from an argument vector without a
// shell, its output captured. Tests skip when the program is missing.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace marblewick_format::testing {

// The program's absolute path, from the absolute entries of PATH.
std::optional<std::filesystem::path> find_program(const std::string& name);

struct ToolResult {
  int exit_code = -1;  // -1 when the program did not exit normally
  std::string output;  // standard output and standard error together
};

// Runs `program` with `args` and waits for it.
ToolResult run_tool(const std::filesystem::path& program, const std::vector<std::string>& args);

}  // namespace marblewick_format::testing
