#include "libs/doc/document.hpp"
#include "libs/format/autosave.hpp"

#include <fmt/format.h>

#include <atomic>
#include <chrono>

#include <unistd.h>

namespace marblewick_format::autosave {
namespace {

// Orphans are swept once untouched for a day.
constexpr std::chrono::seconds kSweepAge{86400};

std::atomic<std::uint64_t> stores_created{0};

// "{nanoseconds since the epoch}_{pid}_{stores made before}", hexadecimal:
// the counter keeps two stores of one process apart within a clock tick.
std::string make_store_tag() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  const std::uint64_t clock = nanos > 0 ? static_cast<std::uint64_t>(nanos) : 0;
  return fmt::format("{:x}_{:x}_{:x}", clock, static_cast<unsigned>(::getpid()),
                     stores_created.fetch_add(1));
}

void collect(std::uint64_t doc, Autosaver& saver, std::vector<Completion>& out) {
  for (auto& done : saver.take_completed()) {
    out.push_back({doc, done.revision, std::move(done.outcome)});
  }
}

}  // namespace

RecoveryStore::RecoveryStore(std::filesystem::path dir)
    : dir_(std::move(dir)), store_tag_(make_store_tag()) {
  sweep_orphans(dir_, kSweepAge);
}

RecoveryStore::~RecoveryStore() {
  for (auto& [doc, saver] : savers_) saver->shutdown();
}

Outcome RecoveryStore::autosave_checked(std::shared_ptr<const marblewick_doc::Document> doc,
                                        std::uint64_t revision,
                                        std::optional<std::string> original_path) {
  const std::uint64_t id = doc->id.value;
  auto found = savers_.find(id);
  if (found == savers_.end()) {
    const auto adopted = adopted_.find(id);
    const std::string key =
        adopted != adopted_.end() ? adopted->second : fmt::format("doc-{}-{}", store_tag_, id);
    found = savers_.emplace(id, std::make_unique<Autosaver>(dir_, sanitize(key))).first;
  }
  return found->second->request_checked(std::move(doc), revision, std::move(original_path),
                                        SaveOptions{});
}

std::vector<Completion> RecoveryStore::take_completed() {
  std::vector<Completion> out;
  for (auto& [doc, saver] : savers_) collect(doc, *saver, out);
  return out;
}

std::vector<Completion> RecoveryStore::flush() {
  for (auto& [doc, saver] : savers_) saver->shutdown();
  std::vector<Completion> out = take_completed();
  for (auto& [doc, saver] : savers_) adopted_.try_emplace(doc, saver->key());
  savers_.clear();
  return out;
}

std::expected<void, FormatError> RecoveryStore::discard(std::uint64_t doc) {
  std::expected<void, FormatError> first;
  if (auto saver = savers_.extract(doc)) {
    saver.mapped()->shutdown();
    first = remove_entry(saver.mapped()->dir(), saver.mapped()->key());
  }
  std::expected<void, FormatError> second;
  if (auto key = adopted_.extract(doc)) second = remove_entry(dir_, key.mapped());
  if (!first) return first;
  return second;
}

void RecoveryStore::adopt(std::uint64_t doc, std::string_view key) {
  adopted_.insert_or_assign(doc, sanitize(key));
}

}  // namespace marblewick_format::autosave
