#include "zelvo/zelvo-scratch/src/paths/open_folder.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "zelvo/zelvo-scratch/src/paths/identity.hpp"

extern char** environ;

namespace zelvo_scratch::paths {
namespace {

// What a desktop opener needs to reach the session: display, bus, locale,
// the XDG folders and the user's identity. Nothing else of ours leaks.
constexpr std::array<std::string_view, 27> kSessionVariables = {
    "HOME", "USER", "LOGNAME", "LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_MESSAGES",
    "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR", "XDG_CURRENT_DESKTOP",
    "XDG_SESSION_DESKTOP", "XDG_SESSION_TYPE", "XDG_DATA_HOME", "XDG_DATA_DIRS",
    "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_CACHE_HOME", "DESKTOP_SESSION",
    "DBUS_SESSION_BUS_ADDRESS", "KDE_FULL_SESSION", "KDE_SESSION_VERSION",
    "GNOME_DESKTOP_SESSION_ID", "BROWSER", "PATH"};

std::string absolute_entries(std::string_view path_list) {
  std::string out;
  std::size_t pos = 0;
  while (pos <= path_list.size()) {
    const std::size_t end = std::min(path_list.find(':', pos), path_list.size());
    const std::string_view entry = path_list.substr(pos, end - pos);
    if (entry.starts_with('/')) {
      if (!out.empty()) out += ':';
      out += entry;
    }
    pos = end + 1;
  }
  return out;
}

bool executable_file(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Runs in the forked children: async-signal-safe calls only.
[[noreturn]] void exec_child(const char* program, char* const* argv, char* const* envp,
                             int report_fd) {
  ::setpgid(0, 0);
  const pid_t grandchild = ::fork();
  if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);

  // Only the three standard descriptors survive the exec.
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);

  ::execve(program, argv, envp);
  const int error = errno;
  [[maybe_unused]] auto written = ::write(report_fd, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

Command open_folder_command(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
  if (ec || absolute.empty()) absolute = folder;
  return Command{"xdg-open", {display_path(absolute).native()}};
}

std::optional<std::filesystem::path> find_program(std::string_view program,
                                                  std::string_view path_list) {
  if (program.empty()) return std::nullopt;
  if (program.find('/') != std::string_view::npos) {
    if (!program.starts_with('/') || !executable_file(std::filesystem::path(program))) {
      return std::nullopt;
    }
    return std::filesystem::path(program);
  }
  const std::string entries = absolute_entries(path_list);
  std::size_t pos = 0;
  while (!entries.empty() && pos <= entries.size()) {
    const std::size_t end = std::min(entries.find(':', pos), entries.size());
    std::filesystem::path candidate = std::filesystem::path(entries.substr(pos, end - pos)) / program;
    if (executable_file(candidate)) return candidate;
    pos = end + 1;
  }
  return std::nullopt;
}

std::vector<std::string> child_environment() {
  std::vector<std::string> out;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const std::size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = entry.substr(0, eq);
    bool allowed = false;
    for (std::string_view v : kSessionVariables) allowed = allowed || v == name;
    if (!allowed) continue;
    if (name == "PATH") {
      out.push_back("PATH=" + absolute_entries(entry.substr(eq + 1)));
    } else {
      out.emplace_back(entry);
    }
  }
  return out;
}

std::expected<void, std::error_code> start_detached(const Command& command) {
  const char* path_value = std::getenv("PATH");
  const auto program = find_program(command.program, path_value ? path_value : "");
  if (!program) return std::unexpected(std::error_code(ENOENT, std::system_category()));

  // Everything the children need is built before forking.
  std::vector<std::string> env = child_environment();
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program_text = program->native();
  std::string arg0 = command.program;
  std::vector<std::string> args = command.args;
  std::vector<char*> argv{arg0.data()};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The program's exec failure comes back through this pipe; a successful
  // exec closes it (close-on-exec), which the read below sees as its end.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return std::unexpected(std::error_code(errno, std::system_category()));

  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    exec_child(program_text.c_str(), argv.data(), envp.data(), report[1]);
  }
  const int fork_error = errno;
  ::close(report[1]);
  if (child < 0) {
    ::close(report[0]);
    return std::unexpected(std::error_code(fork_error, std::system_category()));
  }

  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int exec_error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);

  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::unexpected(std::error_code(EAGAIN, std::system_category()));
  }
  if (got == static_cast<ssize_t>(sizeof exec_error)) {
    return std::unexpected(std::error_code(exec_error, std::system_category()));
  }
  return {};
}

}  // namespace zelvo_scratch::paths
