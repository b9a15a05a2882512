#include "libs/format/atomic.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "libs/testing/files/temp_folder.hpp"

namespace marblewick_format::atomic {
namespace {

namespace fs = std::filesystem;
using marblewick_testing::TempFolder;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

void write_file(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

unsigned mode_of(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

enum class Op { IsReadonly, Write, RenameNew, Replace, Remove, SyncDir, CopyMetadata };

// The real file system with one operation failing, a given number of times
// (or always), and a count of calls per operation.
class FailingFs : public RealFs {
 public:
  FailingFs(Op op, OsError error, int times = -1) : op_(op), error_(std::move(error)), times_(times) {}
  FailingFs() : op_(std::nullopt), error_(OsErrorKind::Other, "unused") {}

  bool is_readonly(const fs::path& path) override {
    ++calls[Op::IsReadonly];
    return failing(Op::IsReadonly) || RealFs::is_readonly(path);
  }
  IoResult write_new_progress(const fs::path& path, std::span<const std::uint8_t> bytes,
                              Progress progress) override {
    ++calls[Op::Write];
    if (failing(Op::Write)) {
      // A half-written file, as a full disk leaves one.
      if (error_.kind() != OsErrorKind::AlreadyExists) write_file(path, "half");
      return std::unexpected(error_);
    }
    return RealFs::write_new_progress(path, bytes, progress);
  }
  IoResult rename_new(const fs::path& from, const fs::path& to) override {
    ++calls[Op::RenameNew];
    if (failing(Op::RenameNew)) return std::unexpected(error_);
    return RealFs::rename_new(from, to);
  }
  IoResult replace_existing(const fs::path& from, const fs::path& to) override {
    ++calls[Op::Replace];
    if (failing(Op::Replace)) return std::unexpected(error_);
    return RealFs::replace_existing(from, to);
  }
  IoResult remove(const fs::path& path) override {
    ++calls[Op::Remove];
    if (failing(Op::Remove)) return std::unexpected(error_);
    return RealFs::remove(path);
  }
  IoResult sync_dir(const fs::path& folder) override {
    ++calls[Op::SyncDir];
    if (failing(Op::SyncDir)) return std::unexpected(error_);
    return RealFs::sync_dir(folder);
  }
  IoResult copy_metadata(const fs::path& from, const fs::path& to) override {
    ++calls[Op::CopyMetadata];
    if (failing(Op::CopyMetadata)) return std::unexpected(error_);
    return RealFs::copy_metadata(from, to);
  }

  std::map<Op, int> calls;

 private:
  bool failing(Op op) {
    if (op != op_ || times_ == 0) return false;
    if (times_ > 0) --times_;
    return true;
  }

  std::optional<Op> op_;
  OsError error_;
  int times_ = -1;
};

constexpr std::string_view kOld = "old content";
constexpr std::string_view kNew = "new content";

TEST(AtomicWrite, EachOperationFailingInTurn) {
  const auto err = [](int code) { return OsError::from_errno(code); };
  struct Case {
    Op op;
    OsError error;
    bool target_exists;
    // "{p}" is the path, "{f}" its folder; empty: the save succeeds.
    std::string message;
    bool new_content;  // whether the target holds the new bytes afterwards
  };
  const std::string unchanged = "; the original file was not changed";
  const Case cases[] = {
      {Op::IsReadonly, err(EIO), true, "cannot save {p}: the file is read-only" + unchanged, false},
      {Op::Write, err(EACCES), true,
       "cannot save {p}: the folder {f} is not writable (Permission denied (errno 13))" + unchanged, false},
      {Op::Write, err(EROFS), false,
       "cannot save {p}: the folder {f} is not writable (Read-only file system (errno 30))" + unchanged,
       false},
      {Op::Write, err(ENOSPC), true,
       "cannot save {p}: the disk is full (No space left on device (errno 28))" + unchanged, false},
      {Op::Write, err(EIO), true, "cannot save {p}: Input/output error (errno 5)" + unchanged, false},
      {Op::Write, OsError(OsErrorKind::WriteZero, "failed to write whole buffer"), true,
       "cannot save {p}: failed to write whole buffer" + unchanged, false},
      {Op::Write, err(EEXIST), true, "{f}: could not create a temporary file", false},
      {Op::Replace, err(EXDEV), true,
       "cannot save {p}: the temporary file is on a different volume than the destination (Invalid "
       "cross-device link (errno 18))" + unchanged,
       false},
      {Op::RenameNew, err(EXDEV), false,
       "cannot save {p}: the temporary file is on a different volume than the destination (Invalid "
       "cross-device link (errno 18))" + unchanged,
       false},
      {Op::Replace, OsError(OsErrorKind::CrossesDevices, "moved"), true,
       "cannot save {p}: the temporary file is on a different volume than the destination (moved)" +
           unchanged,
       false},
      {Op::Replace, err(EACCES), true,
       "cannot save {p}: the file is locked or read-only (Permission denied (errno 13))" + unchanged, false},
      {Op::RenameNew, err(EBUSY), false, "cannot save {p}: Device or resource busy (errno 16)" + unchanged,
       false},
      {Op::SyncDir, err(EIO), true,
       "{p} was written, but the folder could not be flushed to disk, so the save may not survive a "
       "power loss or crash; save again or to another folder: Input/output error (errno 5)",
       true},
      {Op::SyncDir, err(EACCES), true,
       "{p} was written, but the folder could not be flushed to disk, so the save may not survive a "
       "power loss or crash; save again or to another folder: Permission denied (errno 13)",
       true},
      // File systems that cannot flush folders.
      {Op::SyncDir, err(EINVAL), true, "", true},
      {Op::SyncDir, err(ENOTTY), true, "", true},
      {Op::SyncDir, err(ENOTSUP), true, "", true},
      {Op::SyncDir, OsError(OsErrorKind::Unsupported, "no folder flush"), true, "", true},
      // Lost metadata never fails a save.
      {Op::CopyMetadata, err(EIO), true, "", true},
  };
  for (const Case& c : cases) {
    TempFolder tmp;
    const fs::path path = tmp.path() / "doc.mwick";
    if (c.target_exists) write_file(path, kOld);
    FailingFs fs(c.op, c.error);
    const auto result = atomic_write_with(fs, 0, 0, path, bytes_of(kNew));
    const std::string where = c.message.empty() ? "success" : c.message;
    if (c.message.empty()) {
      EXPECT_TRUE(result) << where << ": " << result.error().message();
    } else {
      ASSERT_FALSE(result) << where;
      std::string expected = std::regex_replace(c.message, std::regex("\\{p\\}"), path.string());
      expected = std::regex_replace(expected, std::regex("\\{f\\}"), tmp.path().string());
      EXPECT_EQ(result.error().message(), expected);
      EXPECT_EQ(result.error().kind(), c.op == Op::IsReadonly ? OsErrorKind::PermissionDenied
                                                              : c.error.kind())
          << where;
    }
    // The target is the old file or the new one, never anything else, and no
    // temporary file is left behind.
    const std::set<std::string> expected_names =
        c.target_exists || c.new_content ? std::set<std::string>{"doc.mwick"} : std::set<std::string>{};
    EXPECT_EQ(names_in(tmp.path()), expected_names) << where;
    if (c.target_exists || c.new_content) {
      EXPECT_EQ(read_file(path), c.new_content ? kNew : kOld) << where;
    }
    if (c.op == Op::IsReadonly) {
      EXPECT_EQ(fs.calls[Op::Write], 0);
    }
    if (c.error.kind() == OsErrorKind::AlreadyExists) {
      EXPECT_EQ(fs.calls[Op::Write], 8);
    }
  }
}

TEST(AtomicWrite, ARefusedRenameIsRetriedAsOftenAsAsked) {
  struct Case {
    std::uint32_t retries;
    int refusals;
    bool saved;
    int renames;
  };
  const Case cases[] = {{0, 1, false, 1}, {1, 1, true, 2}, {2, 2, true, 3}, {2, 5, false, 3}};
  for (const Case& c : cases) {
    TempFolder tmp;
    const fs::path path = tmp.path() / "a.mwick";
    write_file(path, kOld);
    FailingFs fs(Op::Replace, OsError::from_errno(EPERM), c.refusals);
    const auto result = atomic_write_with(fs, 1, c.retries, path, bytes_of(kNew));
    EXPECT_EQ(result.has_value(), c.saved) << c.retries << " " << c.refusals;
    EXPECT_EQ(fs.calls[Op::Replace], c.renames) << c.retries << " " << c.refusals;
    EXPECT_EQ(read_file(path), c.saved ? kNew : kOld);
    EXPECT_EQ(names_in(tmp.path()).size(), 1u);
  }
}

TEST(AtomicWrite, TakenTemporaryNamesAreSkippedAndLeftAlone) {
  TempFolder tmp;
  const fs::path path = tmp.path() / "a.mwick";
  FailingFs fs(Op::Write, OsError::from_errno(EEXIST), 7);
  ASSERT_TRUE(atomic_write_with(fs, 0, 0, path, bytes_of(kNew)));
  EXPECT_EQ(fs.calls[Op::Write], 8);
  EXPECT_EQ(fs.calls[Op::Remove], 0);
  EXPECT_EQ(read_file(path), kNew);
}

TEST(AtomicWrite, StaleTemporaryFilesOnDiskAreLeftAlone) {
  TempFolder tmp;
  RealFs fs;
  const fs::path path = tmp.path() / "doc.mwick";
  write_file(path, kOld);
  // The counter's next values are known from one call; the two names after
  // it are taken by stale files.
  const std::string probe = temp_name("doc.mwick");
  const std::string prefix = ".doc.mwick." + std::to_string(::getpid()) + "-";
  const std::uint64_t n = std::stoull(probe.substr(prefix.size()));
  const std::string stale1 = prefix + std::to_string(n + 1) + ".mwsave.tmp";
  const std::string stale2 = prefix + std::to_string(n + 2) + ".mwsave.tmp";
  write_file(tmp.path() / stale1, "stale one");
  write_file(tmp.path() / stale2, "stale two");

  ASSERT_TRUE(atomic_write_with(fs, 0, 0, path, bytes_of(kNew)));
  EXPECT_EQ(read_file(path), kNew);
  EXPECT_EQ(names_in(tmp.path()), (std::set<std::string>{"doc.mwick", stale1, stale2}));
  EXPECT_EQ(read_file(tmp.path() / stale1), "stale one");
  EXPECT_EQ(read_file(tmp.path() / stale2), "stale two");
}

TEST(AtomicWrite, FoldersAndFileNames) {
  TempFolder tmp;
  RealFs fs;
  const fs::path deep = tmp.path() / "a" / "b" / "c.mwick";
  ASSERT_TRUE(atomic_write_with(fs, 0, 0, deep, bytes_of(kNew)));
  EXPECT_EQ(read_file(deep), kNew);

  for (const fs::path& bad : {tmp.path() / "dir/", tmp.path() / "dir" / "..", tmp.path() / "."}) {
    const auto result = atomic_write_with(fs, 0, 0, bad, bytes_of(kNew));
    ASSERT_FALSE(result) << bad;
    EXPECT_EQ(result.error().message(), bad.string() + ": not a file path");
    EXPECT_EQ(result.error().kind(), OsErrorKind::InvalidInput);
  }
  EXPECT_FALSE(fs::exists(tmp.path() / "dir"));

  // A folder that is a file cannot be created.
  write_file(tmp.path() / "plain", "x");
  const auto blocked = atomic_write_with(fs, 0, 0, tmp.path() / "plain" / "x.mwick", bytes_of(kNew));
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().message().starts_with("cannot create the folder " +
                                                    (tmp.path() / "plain").string() + ": "))
      << blocked.error().message();

  // A bare name is saved in the current folder.
  const fs::path before = fs::current_path();
  fs::current_path(tmp.path());
  const auto bare = atomic_write_with(fs, 0, 0, "bare.mwick", bytes_of(kNew));
  fs::current_path(before);
  ASSERT_TRUE(bare);
  EXPECT_EQ(read_file(tmp.path() / "bare.mwick"), kNew);
}

TEST(AtomicWrite, SavingThroughLinks) {
  TempFolder tmp;
  RealFs fs;
  const fs::path real = tmp.path() / "real.mwick";
  write_file(real, kOld);
  fs::create_symlink("real.mwick", tmp.path() / "link.mwick");
  ASSERT_TRUE(atomic_write_with(fs, 0, 0, tmp.path() / "link.mwick", bytes_of(kNew)));
  EXPECT_TRUE(fs::is_symlink(tmp.path() / "link.mwick"));
  EXPECT_EQ(read_file(real), kNew);

  // A link to a file that does not exist yet, through a second link, with
  // the link texts relative to their own folders.
  fs::create_directory(tmp.path() / "sub");
  fs::create_symlink("sub/hop", tmp.path() / "dangling");
  fs::create_symlink("../made.mwick", tmp.path() / "sub" / "hop");
  ASSERT_TRUE(atomic_write_with(fs, 0, 0, tmp.path() / "dangling", bytes_of(kNew)));
  EXPECT_TRUE(fs::is_symlink(tmp.path() / "dangling"));
  EXPECT_EQ(read_file(tmp.path() / "made.mwick"), kNew);

  // A loop.
  fs::create_symlink("loop-b", tmp.path() / "loop-a");
  fs::create_symlink("loop-a", tmp.path() / "loop-b");
  const fs::path loop = tmp.path() / "loop-a";
  const auto looped = atomic_write_with(fs, 0, 0, loop, bytes_of(kNew));
  ASSERT_FALSE(looped);
  EXPECT_EQ(looped.error().message(),
            "cannot save " + loop.string() + ": " + loop.string() + ": too many levels of symbolic links");
  EXPECT_EQ(looped.error().kind(), OsErrorKind::InvalidInput);

  // Forty links to a missing file are followed; forty-one are too many.
  for (int n = 1; n <= 41; ++n) {
    fs::create_symlink(n == 41 ? std::string("end.mwick") : "chain-" + std::to_string(n + 1),
                       tmp.path() / ("chain-" + std::to_string(n)));
  }
  EXPECT_TRUE(atomic_write_with(fs, 0, 0, tmp.path() / "chain-2", bytes_of(kNew)));
  EXPECT_EQ(read_file(tmp.path() / "end.mwick"), kNew);
  fs::remove(tmp.path() / "end.mwick");
  const auto chained = atomic_write_with(fs, 0, 0, tmp.path() / "chain-1", bytes_of(kNew));
  ASSERT_FALSE(chained);
  EXPECT_TRUE(chained.error().message().ends_with("too many levels of symbolic links"));
  EXPECT_FALSE(fs::exists(tmp.path() / "end.mwick"));
}

TEST(AtomicWrite, AReadOnlyTargetIsRefusedBeforeAnythingIsWritten) {
  TempFolder tmp;
  RealFs fs;
  const fs::path path = tmp.path() / "locked.mwick";
  write_file(path, kOld);
  ::chmod(path.c_str(), 0444);
  const auto result = atomic_write_with(fs, 0, 0, path, bytes_of(kNew));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(),
            "cannot save " + path.string() + ": the file is read-only; the original file was not changed");
  EXPECT_EQ(names_in(tmp.path()), std::set<std::string>{"locked.mwick"});
  EXPECT_EQ(read_file(path), kOld);

  // One write bit is enough.
  ::chmod(path.c_str(), 0464);
  EXPECT_TRUE(atomic_write_with(fs, 0, 0, path, bytes_of(kNew)));
}

TEST(AtomicWrite, ModeAttributesAndAclAreKept) {
  TempFolder tmp;
  RealFs fs;
  const fs::path path = tmp.path() / "kept.mwick";
  write_file(path, kOld);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const bool xattrs = ::setxattr(path.c_str(), "user.origin", "scan", 4, 0) == 0;
  bool acls = false;
  if (acl_t acl = ::acl_from_text("u::rw-,u:12345:r--,g::r--,m::r--,o::---")) {
    acls = ::acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl) == 0;
    ::acl_free(acl);
  }

  ASSERT_TRUE(atomic_write_with(fs, 0, 0, path, bytes_of(kNew)));
  EXPECT_EQ(read_file(path), kNew);
  EXPECT_EQ(mode_of(path), 0640u);
  if (xattrs) {
    char value[16] = {};
    EXPECT_EQ(::getxattr(path.c_str(), "user.origin", value, sizeof value), 4);
    EXPECT_STREQ(value, "scan");
  }
  if (acls) {
    acl_t acl = ::acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    ASSERT_NE(acl, nullptr);
    char* text = ::acl_to_any_text(acl, nullptr, ',', TEXT_NUMERIC_IDS);
    EXPECT_STREQ(text, "user::rw-,user:12345:r--,group::r--,mask::r--,other::---");
    ::acl_free(text);
    ::acl_free(acl);
  }
  if (!xattrs || !acls) GTEST_SKIP() << "no user attributes or ACLs on this file system";
}

TEST(AtomicWrite, AFifoTargetIsReplacedWithoutBlocking) {
  TempFolder tmp;
  RealFs fs;
  const fs::path path = tmp.path() / "pipe.mwick";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Its metadata is never read through an open that could wait for a writer.
  const auto copied = meta::copy_metadata(path, tmp.path() / "none");
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error(), OsError(OsErrorKind::InvalidInput, "not a regular file"));

  ASSERT_TRUE(atomic_write_with(fs, 0, 0, path, bytes_of(kNew)));
  EXPECT_TRUE(fs::is_regular_file(path));
  EXPECT_EQ(read_file(path), kNew);
}

TEST(AtomicWrite, ProgressAfterEachChunk) {
  TempFolder tmp;
  RealFs fs;
  std::vector<float> seen;
  const auto record = [&](float f) { seen.push_back(f); };

  ASSERT_TRUE(atomic_write_with_progress(fs, 0, 0, tmp.path() / "empty", {}, record));
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(fs::file_size(tmp.path() / "empty"), 0u);

  const std::vector<std::uint8_t> big(20u << 20, 0x5a);
  ASSERT_TRUE(atomic_write_with_progress(fs, 0, 0, tmp.path() / "big", big, record));
  EXPECT_EQ(seen, (std::vector<float>{0.4f, 0.8f, 1.0f}));
  EXPECT_EQ(fs::file_size(tmp.path() / "big"), big.size());
}

TEST(AtomicWrite, RealFsOperations) {
  TempFolder tmp;
  RealFs fs;
  // A folder that cannot be opened is never counted as flushed.
  const auto missing = fs.sync_dir(tmp.path() / "gone");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), OsErrorKind::NotFound);
  if (::geteuid() != 0) {
    fs::create_directory(tmp.path() / "closed");
    ::chmod((tmp.path() / "closed").c_str(), 0);
    const auto closed = fs.sync_dir(tmp.path() / "closed");
    ::chmod((tmp.path() / "closed").c_str(), 0700);
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error().kind(), OsErrorKind::PermissionDenied);
  }
  EXPECT_TRUE(fs.sync_dir(tmp.path()));

  // New files are created exclusively, 0666 before the process mask.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(fs.write_new(tmp.path() / "n", bytes_of("x")));
  ::umask(mask);
  EXPECT_EQ(mode_of(tmp.path() / "n"), 0644u);
  const auto again = fs.write_new(tmp.path() / "n", bytes_of("y"));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind(), OsErrorKind::AlreadyExists);
  EXPECT_EQ(read_file(tmp.path() / "n"), "x");

  EXPECT_FALSE(fs.is_readonly(tmp.path() / "missing"));
  EXPECT_FALSE(fs.is_readonly(tmp.path()));  // only regular files
}

TEST(TempName, LayoutCountsAndCuts) {
  const std::string pid = std::to_string(::getpid());
  const std::regex layout("\\.(.*)\\." + pid + "-([0-9]+)\\.mwsave\\.tmp");
  std::smatch first, second;
  const std::string a = temp_name("doc.mwick");
  const std::string b = temp_name("doc.mwick");
  ASSERT_TRUE(std::regex_match(a, first, layout)) << a;
  ASSERT_TRUE(std::regex_match(b, second, layout)) << b;
  EXPECT_EQ(first[1], "doc.mwick");
  EXPECT_EQ(std::stoull(second[2]), std::stoull(first[2]) + 1);

  struct Case {
    std::string name;
    std::string kept;  // "" for: check the byte limit only
  };
  const std::string e_acute = "\xc3\xa9";    // 2 bytes
  const std::string emoji = "\xf0\x9f\x8e\xa8";  // 4 bytes
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += static_cast<char>('a' + i % 26);
  std::string accents, emojis;
  for (int i = 0; i < 70; ++i) accents += e_acute, emojis += emoji;
  const Case cases[] = {
      {hundred, hundred.substr(0, 64)},
      {accents, accents.substr(0, 128)},  // 64 characters, not 64 bytes
      {emojis, ""},                       // 64 characters would pass 255 bytes
  };
  for (const Case& c : cases) {
    const std::string name = temp_name(c.name);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(name, m, layout)) << name;
    EXPECT_LE(name.size(), 255u);
    if (!c.kept.empty()) {
      EXPECT_EQ(m[1], c.kept);
    } else {
      // Cut whole characters only, as many as fit.
      const std::string kept = m[1];
      EXPECT_EQ(kept.size() % 4, 0u);
      EXPECT_EQ(kept, emojis.substr(0, kept.size()));
      EXPECT_GT(name.size() + 4, 255u);
    }
  }
}

}  // namespace
}  // namespace marblewick_format::atomic
