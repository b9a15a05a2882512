#pragma once
// flock(1) holding a file's lock for a test: started without a shell,
// waited for until the lock is really held, killed and reaped when the
// holder goes out of scope or on release().

#include "libs/format/tests/run_tool.hpp"

#include <chrono>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace marblewick_format::testing {

class LockHolder {
 public:
  // Whether the holder holds the lock (false when flock(1) is missing).
  explicit LockHolder(const std::filesystem::path& file) {
    const auto program = find_program("flock");
    if (!program) return;
    const std::string path = file.string();
    const std::string tool = program->string();
    // -o: the lock stays with flock itself, so killing its process group
    // ends the lock and the command together.
    char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>("-xo"),
                    const_cast<char*>(path.c_str()), const_cast<char*>("sleep"),
                    const_cast<char*>("60"),         nullptr};
    posix_spawnattr_t attr;
    ::posix_spawnattr_init(&attr);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attr, 0);
    const int spawned = ::posix_spawn(&pid_, tool.c_str(), nullptr, &attr, argv, environ);
    ::posix_spawnattr_destroy(&attr);
    if (spawned != 0) {
      pid_ = -1;
      return;
    }
    // The lock is held once a probe of our own is refused.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        const bool refused = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        if (refused) {
          held_ = true;
          return;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  ~LockHolder() { release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool held() const { return held_; }

  void release() {
    if (pid_ > 0) {
      ::kill(-pid_, SIGKILL);
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
    }
    held_ = false;
  }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

}  // namespace marblewick_format::testing
