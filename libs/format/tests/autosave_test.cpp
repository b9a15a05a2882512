#include "libs/doc/document.hpp"
#include "libs/format/autosave.hpp"
#include "libs/format/tests/lock_holder.hpp"
#include "libs/testing/files/eventually.hpp"
#include "libs/testing/files/temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace marblewick_format::autosave {
namespace {

namespace fs = std::filesystem;
using marblewick_testing::eventually;
using marblewick_testing::TempFolder;

constexpr auto kDay = std::chrono::seconds(86400);

std::shared_ptr<const marblewick_doc::Document> document(std::string name) {
  return std::make_shared<const marblewick_doc::Document>(marblewick_doc::Document::new_(
      std::move(name), 4, 4, marblewick_color::ColorMode::Rgb, marblewick_color::SampleType::U8));
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_text(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Sets a path's own modification time `age` in the past.
void age(const fs::path& path, std::chrono::seconds by) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto when = std::chrono::duration_cast<std::chrono::seconds>(now) - by;
  const timespec times[2] = {{0, UTIME_OMIT}, {when.count(), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::vector<std::uint64_t> revisions(const std::vector<SaveCompletion>& done) {
  std::vector<std::uint64_t> out;
  for (const auto& d : done) out.push_back(d.revision);
  return out;
}

TEST(Autosave, SanitizedKeys) {
  struct Case {
    std::string_view text;
    std::string_view key;
  };
  const Case cases[] = {
      {"", "untitled"},
      {"doc-12-ab", "doc-12-ab"},
      {"a.b/c d", "a_b_c_d"},
      {"../x", "___x"},
      {"a_b", "a_b"},
      {"caf\xc3\xa9", "caf_"},
      {"\xe6\x97\xa5\xe6\x9c\xac", "__"},
      {"\xf0\x9f\x98\x80!", "__"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sanitize(c.text), c.key) << c.text;
    EXPECT_EQ(sanitize(sanitize(c.text)), sanitize(c.text));
  }
}

TEST(Autosave, SidecarText) {
  const RecoveryInfo info{.key = "doc-1-2",
                          .document_name = "Caf\xc3\xa9 \"1\"",
                          .original_path = std::nullopt,
                          .saved_at = 1700000000,
                          .revision = 7};
  EXPECT_EQ(sidecar_text(info),
            "{\n"
            "  \"key\": \"doc-1-2\",\n"
            "  \"document_name\": \"Caf\xc3\xa9 \\\"1\\\"\",\n"
            "  \"original_path\": null,\n"
            "  \"saved_at\": 1700000000,\n"
            "  \"revision\": 7\n"
            "}");
  TempFolder temp;
  const fs::path path = temp.path() / "doc-1-2.json";
  ASSERT_TRUE(write_sidecar(path, info).has_value());
  EXPECT_EQ(read_text(path), sidecar_text(info));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  auto with_path = info;
  with_path.original_path = "/home/u/a.mwick";
  ASSERT_TRUE(write_sidecar(path, with_path).has_value());
  EXPECT_NE(read_text(path).find("\"original_path\": \"/home/u/a.mwick\""), std::string::npos);
}

// Whether this process holds `file` open: the worker opens the bundle's
// lock file only once it has taken a job from its queue.
bool opened_here(const fs::path& file) {
  std::error_code error;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd", error)) {
    std::error_code link_error;
    if (fs::read_symlink(fd.path(), link_error) == file) return true;
  }
  return false;
}

// The bundle of `key` stays locked by flock(1) while the saver works.
struct LockedEntry {
  TempFolder temp;
  fs::path bundle;
  std::optional<testing::LockHolder> holder;
  explicit LockedEntry(std::string_view key) {
    bundle = temp.path() / fmt::format("{}.mwick", key);
    fs::create_directories(bundle);
    write_text(bundle / "save.lock", "");
    holder.emplace(bundle / "save.lock");
  }
};

TEST(Autosave, QueuedRequestsCoalesce) {
  LockedEntry entry("k");
  if (!entry.holder->held()) GTEST_SKIP() << "flock(1) is not available";
  Autosaver saver(entry.temp.path(), "k");
  const auto doc = document("A");
  ASSERT_TRUE(saver.request_checked(doc, 1, std::nullopt, {}).has_value());
  // The first save waits for the lock; the next two queue behind it.
  ASSERT_TRUE(eventually([&] { return opened_here(fs::canonical(entry.bundle / "save.lock")); }));
  ASSERT_TRUE(saver.request_checked(doc, 2, std::nullopt, {}).has_value());
  ASSERT_TRUE(saver.request_checked(doc, 3, std::nullopt, {}).has_value());
  entry.holder->release();
  std::vector<SaveCompletion> done;
  ASSERT_TRUE(eventually([&] {
    for (auto& d : saver.take_completed()) done.push_back(std::move(d));
    return done.size() >= 2;
  }));
  saver.shutdown();
  for (auto& d : saver.take_completed()) done.push_back(std::move(d));
  EXPECT_EQ(revisions(done), (std::vector<std::uint64_t>{1, 3}));
}

// The names the system holds for this process's threads.
std::set<std::string> thread_names() {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
    std::string name = read_text(task.path() / "comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    names.insert(name);
  }
  return names;
}

TEST(Autosave, ShutdownSavesThePendingJob) {
  LockedEntry entry("abcdefghijkl");
  if (!entry.holder->held()) GTEST_SKIP() << "flock(1) is not available";
  Autosaver saver(entry.temp.path(), "abcdefghijkl");
  const auto doc = document("A");
  ASSERT_TRUE(saver.request_checked(doc, 1, std::nullopt, {}).has_value());
  ASSERT_TRUE(eventually([&] { return opened_here(fs::canonical(entry.bundle / "save.lock")); }));
  ASSERT_TRUE(saver.request_checked(doc, 2, std::nullopt, {}).has_value());
  // "autosave-abcdefghijkl" cut to the system's 15 bytes.
  EXPECT_TRUE(thread_names().contains("autosave-abcdef"));
  entry.holder->release();
  saver.shutdown();
  EXPECT_EQ(revisions(saver.take_completed()), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_TRUE(saver.take_completed().empty());
  saver.shutdown();
  const auto after = saver.request_checked(doc, 3, std::nullopt, {});
  ASSERT_FALSE(after.has_value());
  EXPECT_EQ(after.error(), "autosave worker is stopped");
}

TEST(Autosave, FailedSaveKeepsTheOldSidecar) {
  TempFolder temp;
  write_text(temp.path() / "k.json", "old");
  // A file where the bundle's folder should be.
  write_text(temp.path() / "k.mwick", "not a folder");
  Autosaver saver(temp.path(), "k");
  ASSERT_TRUE(saver.request_checked(document("A"), 5, std::nullopt, {}).has_value());
  saver.shutdown();
  const auto done = saver.take_completed();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].revision, 5u);
  ASSERT_FALSE(done[0].outcome.has_value());
  EXPECT_EQ(done[0].outcome.error().rfind("I/O: ", 0), 0u) << done[0].outcome.error();
  const auto last = saver.last_result();
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->error(), done[0].outcome.error());
  EXPECT_EQ(read_text(temp.path() / "k.json"), "old");
}

TEST(RecoveryStore, KeysTagsAndDiscard) {
  TempFolder temp;
  RecoveryStore a(temp.path());
  RecoveryStore b(temp.path());
  EXPECT_NE(a.store_tag(), b.store_tag());

  const auto doc = document("Name . with / odd");
  ASSERT_TRUE(a.autosave_checked(doc, 1, std::nullopt).has_value());
  const auto done = a.flush();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].doc, doc->id.value);
  EXPECT_EQ(done[0].revision, 1u);
  // The key comes from the tag and the id, never from the name; the save
  // made the folder and the bundle under that key.
  const std::string key = fmt::format("doc-{}-{}", a.store_tag(), doc->id.value);
  EXPECT_TRUE(fs::is_directory(temp.path() / (key + ".mwick")));

  EXPECT_TRUE(a.discard(doc->id.value).has_value());
  EXPECT_FALSE(fs::exists(temp.path() / (key + ".mwick")));
  EXPECT_TRUE(a.discard(12345).has_value()) << "neither saver nor key";

  const auto other = document("B");
  a.adopt(other->id.value, "../a");
  ASSERT_TRUE(a.autosave_checked(other, 4, "/x/b.mwick").has_value());
  EXPECT_EQ(a.flush().size(), 1u);
  EXPECT_TRUE(fs::is_directory(temp.path() / "___a.mwick"));
}

TEST(RecoveryStore, SavedEntriesList) {
  TempFolder temp;
  const fs::path dir = temp.path() / "recovery" / "nested";
  RecoveryStore store(dir);
  const auto doc = document("Poster");
  store.adopt(doc->id.value, "poster");
  ASSERT_TRUE(store.autosave_checked(doc, 9, "/home/u/poster.mwick").has_value());
  const auto done = store.flush();
  ASSERT_EQ(done.size(), 1u);
  if (!done[0].outcome && done[0].outcome.error().ends_with("not built yet")) {
    GTEST_SKIP() << "no native writer yet";
  }
  ASSERT_TRUE(done[0].outcome.has_value()) << done[0].outcome.error();
  EXPECT_TRUE(fs::is_regular_file(dir / "poster.mwick" / "manifest.json"));
  EXPECT_FALSE(fs::exists(dir / "poster.mwick" / "thumb.png"));
  const auto entries = list_recovery(dir);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].info.key, "poster");
  EXPECT_EQ(entries[0].info.document_name, "Poster");
  EXPECT_EQ(entries[0].info.original_path, "/home/u/poster.mwick");
  EXPECT_EQ(entries[0].info.revision, 9u);
  EXPECT_EQ(entries[0].bundle, dir / "poster.mwick");
  ASSERT_TRUE(store.discard(doc->id.value).has_value());
  EXPECT_TRUE(list_recovery(dir).empty());
}

TEST(RecoveryStore, RemoveEntry) {
  TempFolder temp;
  fs::create_directories(temp.path() / "e.mwick" / "tiles");
  write_text(temp.path() / "e.mwick" / "tiles" / "x", "x");
  write_text(temp.path() / "e.json", "{}");
  write_text(temp.path() / "keep", "k");
  const auto bad = remove_entry(temp.path(), "../keep");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message(),
            "corrupt .mwick bundle: recovery entry key contains path components");
  EXPECT_FALSE(remove_entry(temp.path(), "e.json").has_value());
  EXPECT_TRUE(fs::exists(temp.path() / "e.json"));
  ASSERT_TRUE(remove_entry(temp.path(), "e").has_value());
  EXPECT_FALSE(fs::exists(temp.path() / "e.mwick"));
  EXPECT_FALSE(fs::exists(temp.path() / "e.json"));
  EXPECT_TRUE(remove_entry(temp.path(), "e").has_value()) << "nothing left";
  EXPECT_TRUE(remove_entry(temp.path() / "missing", "e").has_value());
  EXPECT_TRUE(fs::exists(temp.path() / "keep"));

  // An entry's bundle swapped for a link: the link goes, never what it
  // points to.
  fs::create_directories(temp.path() / "elsewhere");
  write_text(temp.path() / "elsewhere" / "f", "f");
  fs::create_directory_symlink(temp.path() / "elsewhere", temp.path() / "l.mwick");
  ASSERT_TRUE(remove_entry(temp.path(), "l").has_value());
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp.path() / "l.mwick")));
  EXPECT_TRUE(fs::exists(temp.path() / "elsewhere" / "f"));
}

// A recovery folder with entries written by hand.
struct Folder {
  TempFolder temp;
  fs::path dir() const { return temp.path(); }

  void bundle(std::string_view key) const {
    fs::create_directories(dir() / fmt::format("{}.mwick", key));
    write_text(dir() / fmt::format("{}.mwick", key) / "manifest.json", "{}");
  }
  void sidecar(std::string_view key, std::uint64_t saved_at, std::string_view stem = {}) const {
    const RecoveryInfo info{.key = std::string(key),
                            .document_name = "D",
                            .original_path = std::nullopt,
                            .saved_at = saved_at,
                            .revision = 2};
    write_text(dir() / fmt::format("{}.json", stem.empty() ? key : stem), sidecar_text(info));
  }
};

std::vector<std::string> listed_keys(const fs::path& dir) {
  std::vector<std::string> keys;
  for (const auto& entry : list_recovery(dir)) keys.push_back(entry.info.key);
  return keys;
}

TEST(RecoveryListing, OrderAndRefusals) {
  Folder f;
  for (const char* key : {"b", "a", "c", "new", "badjson", "wrongkey", "nobundle"}) {
    if (std::string_view(key) != "nobundle") f.bundle(key);
  }
  f.sidecar("b", 100);
  f.sidecar("a", 100);
  f.sidecar("c", 50);
  f.sidecar("new", 200);
  f.sidecar("nobundle", 300);
  f.sidecar("other", 300, "wrongkey");
  write_text(f.dir() / "badjson.json", "{\"key\": ");
  EXPECT_EQ(listed_keys(f.dir()), (std::vector<std::string>{"new", "a", "b", "c"}));
  const auto entries = list_recovery(f.dir());
  EXPECT_EQ(entries[0].bundle, f.dir() / "new.mwick");
  EXPECT_EQ(entries[0].info.revision, 2u);
  EXPECT_TRUE(list_recovery(f.dir() / "missing").empty());
}

TEST(RecoveryListing, SidecarForms) {
  Folder f;
  f.bundle("k");
  const fs::path bundle = f.dir() / "k.mwick";
  struct Case {
    std::string text;
    bool listed;
  };
  const std::string object = R"({"revision":1,"saved_at":9,"document_name":"D","key":"k"})";
  const std::vector<Case> cases = {
      {object, true},
      {R"(  ["k","D",null,9,1]  )", true},
      {R"(["k","D","/p",9,1])", true},
      {R"(["k","D",9,1])", false},
      {R"({"key":"k","key":"k","document_name":"D","saved_at":9,"revision":1})", false},
      {R"({"key":"k","document_name":"D","saved_at":-9,"revision":1})", false},
      {object + " x", false},
      {R"({"key":"k","document_name":"D","saved_at":9,"revision":1,"extra":[1]})", true},
  };
  for (const auto& c : cases) {
    write_text(f.dir() / "k.json", c.text);
    EXPECT_EQ(sidecar_entry(f.dir(), "k", bundle).has_value(), c.listed) << c.text;
  }

  // Exactly 1 MiB is read; one byte more is not.
  std::string padded = object;
  padded.resize(1048576, ' ');
  write_text(f.dir() / "k.json", padded);
  EXPECT_TRUE(sidecar_entry(f.dir(), "k", bundle).has_value());
  padded.push_back(' ');
  write_text(f.dir() / "k.json", padded);
  EXPECT_FALSE(sidecar_entry(f.dir(), "k", bundle).has_value());

  // A sidecar that is a link, and a manifest that is a link.
  write_text(f.dir() / "real.json", object);
  fs::remove(f.dir() / "k.json");
  fs::create_symlink(f.dir() / "real.json", f.dir() / "k.json");
  EXPECT_FALSE(sidecar_entry(f.dir(), "k", bundle).has_value());
  fs::remove(f.dir() / "k.json");
  write_text(f.dir() / "k.json", object);
  fs::rename(bundle / "manifest.json", f.dir() / "m.json");
  fs::create_symlink(f.dir() / "m.json", bundle / "manifest.json");
  EXPECT_FALSE(sidecar_entry(f.dir(), "k", bundle).has_value());
}

TEST(RecoveryListing, BundleWithoutSidecar) {
  Folder f;
  const fs::path bundle = f.dir() / "lost.mwick";
  fs::create_directories(bundle);
  write_text(bundle / "manifest.json", R"({"document": {"name": "Poster"}})");
  age(bundle / "manifest.json", kDay);
  struct stat st {};
  ASSERT_EQ(::stat((bundle / "manifest.json").c_str(), &st), 0);
  const auto entries = list_recovery(f.dir());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].info, (RecoveryInfo{.key = "lost",
                                           .document_name = "Poster",
                                           .original_path = std::nullopt,
                                           .saved_at = static_cast<std::uint64_t>(st.st_mtime),
                                           .revision = 0}));
  EXPECT_EQ(entries[0].bundle, bundle);

  // Anything at the sidecar's name, broken JSON included, hides it.
  write_text(f.dir() / "lost.json", "{");
  EXPECT_TRUE(list_recovery(f.dir()).empty());
  sweep_orphans(f.dir(), std::chrono::seconds(0));
  EXPECT_TRUE(fs::exists(bundle)) << "a bundle with a sidecar stays";
  fs::remove(f.dir() / "lost.json");

  // A link named like a bundle, and a manifest that is a link, are not
  // rebuilt.
  fs::create_directory_symlink(bundle, f.dir() / "linked.mwick");
  EXPECT_FALSE(sidecarless_entry(f.dir(), f.dir() / "linked.mwick").has_value());
  fs::rename(bundle / "manifest.json", f.dir() / "m");
  fs::create_symlink(f.dir() / "m", bundle / "manifest.json");
  EXPECT_FALSE(sidecarless_entry(f.dir(), bundle).has_value());
}

TEST(RecoverySweep, BundlesByAge) {
  Folder f;
  // Orphans: no sidecar, a manifest that cannot be read.
  for (const char* key : {"old", "fresh-tiles", "no-tiles"}) {
    const fs::path bundle = f.dir() / fmt::format("{}.mwick", key);
    fs::create_directories(bundle / "blobs");
    write_text(bundle / "manifest.json", "not json");
    if (std::string_view(key) != "no-tiles") fs::create_directories(bundle / "tiles");
  }
  // Kept whatever their age: a bundle with a sidecar (even a broken one),
  // one whose stem sanitising changes, a link named like a bundle.
  f.bundle("has-sidecar");
  write_text(f.dir() / "has-sidecar.json", "broken");
  fs::create_directories(f.dir() / "odd name.mwick");
  fs::create_directories(f.dir() / "target");
  fs::create_directory_symlink(f.dir() / "target", f.dir() / "link.mwick");
  write_text(f.dir() / "lonely.json", "{}");

  const std::vector<fs::path> old = {f.dir() / "old.mwick",
                                     f.dir() / "old.mwick" / "tiles",
                                     f.dir() / "old.mwick" / "blobs",
                                     f.dir() / "fresh-tiles.mwick",
                                     f.dir() / "fresh-tiles.mwick" / "blobs",
                                     f.dir() / "no-tiles.mwick",
                                     f.dir() / "no-tiles.mwick" / "blobs",
                                     f.dir() / "has-sidecar.mwick",
                                     f.dir() / "odd name.mwick",
                                     f.dir() / "link.mwick",
                                     f.dir() / "lonely.json"};
  for (const auto& path : old) age(path, 2 * kDay);

  sweep_orphans(f.dir(), kDay);
  EXPECT_FALSE(fs::exists(f.dir() / "old.mwick"));
  EXPECT_FALSE(fs::exists(f.dir() / "no-tiles.mwick")) << "a missing tiles folder counts as old";
  EXPECT_TRUE(fs::exists(f.dir() / "fresh-tiles.mwick"));
  EXPECT_TRUE(fs::exists(f.dir() / "has-sidecar.mwick"));
  EXPECT_TRUE(fs::exists(f.dir() / "odd name.mwick"));
  EXPECT_TRUE(fs::is_symlink(f.dir() / "link.mwick"));
  EXPECT_TRUE(fs::exists(f.dir() / "target"));
  EXPECT_TRUE(fs::exists(f.dir() / "lonely.json"));
}

TEST(RecoverySweep, TemporaryFiles) {
  Folder f;
  f.bundle("k");
  f.sidecar("k", 1);
  fs::create_directories(f.dir() / "k.mwick" / "tiles");
  fs::create_directories(f.dir() / "k.mwick" / "tiles" / "deeper");
  const std::string other = ".x.json.4000000000-3.mwsave.tmp";
  const std::string mine = fmt::format(".x.json.{}-3.mwsave.tmp", ::getpid());
  struct Case {
    fs::path path;
    std::chrono::seconds aged;
    bool swept;
  };
  const std::vector<Case> cases = {
      {f.dir() / other, 2 * kDay, true},
      {f.dir() / ".y.+12-0.mwsave.tmp", 2 * kDay, true},
      {f.dir() / "k.mwick" / "tiles" / other, 2 * kDay, true},
      {f.dir() / "k.mwick" / other, 2 * kDay, true},
      {f.dir() / "k.mwick" / "tiles" / "deeper" / other, 2 * kDay, false},
      {f.dir() / ".z.json.4000000001-0.mwsave.tmp", std::chrono::seconds(3600), false},
      {f.dir() / mine, 2 * kDay, false},
      {f.dir() / ".x.json.12a-3.mwsave.tmp", 2 * kDay, false},
      {f.dir() / ".x.json.12.mwsave.tmp", 2 * kDay, false},
      {f.dir() / ".x.json.4294967296-3.mwsave.tmp", 2 * kDay, false},
      {f.dir() / "x.json.12-3.mwsave.tmp", 2 * kDay, false},
  };
  for (const auto& c : cases) {
    write_text(c.path, "t");
    age(c.path, c.aged);
  }
  // A kept bundle whose "blobs" is a link to a folder elsewhere: never
  // followed.
  fs::create_directories(f.dir() / "elsewhere");
  fs::create_directory_symlink(f.dir() / "elsewhere", f.dir() / "k.mwick" / "blobs");
  write_text(f.dir() / "elsewhere" / other, "t");
  age(f.dir() / "elsewhere" / other, 2 * kDay);
  sweep_orphans(f.dir(), kDay);
  for (const auto& c : cases) EXPECT_EQ(!fs::exists(c.path), c.swept) << c.path;
  EXPECT_TRUE(fs::exists(f.dir() / "elsewhere" / other));
}

TEST(RecoverySweep, UntouchedFor) {
  TempFolder temp;
  const fs::path file = temp.path() / "f";
  write_text(file, "x");
  EXPECT_FALSE(untouched_for(file, kDay, false));
  EXPECT_TRUE(untouched_for(file, std::chrono::seconds(0), false));
  age(file, kDay + std::chrono::seconds(5));
  EXPECT_TRUE(untouched_for(file, kDay, false));
  age(file, -kDay);
  EXPECT_FALSE(untouched_for(file, std::chrono::seconds(0), false)) << "in the future";
  EXPECT_TRUE(untouched_for(temp.path() / "gone", kDay, true));
  EXPECT_FALSE(untouched_for(temp.path() / "gone", kDay, false));
}

}  // namespace
}  // namespace marblewick_format::autosave
