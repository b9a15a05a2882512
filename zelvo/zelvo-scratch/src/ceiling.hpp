#pragma once
// A temporary memory ceiling. Long operations (large tiled edits, the
// upscaler) lower the scratch memory budget while they run, so that their
// own working memory has room; the lowest live ceiling wins, and the budget
// returns when the last guard goes.
//
//   const auto ceiling = zelvo_scratch::memory_ceiling(budget - working_set);
//   ...  // blocks page out until resident + compressed fit under it

#include <cstdint>
#include <memory>

namespace zelvo_scratch {

class Manager;

class MemoryCeiling {
 public:
  // Records `bytes` as a ceiling request of `manager` and wakes its worker.
  MemoryCeiling(std::shared_ptr<Manager> manager, std::uint64_t bytes);
  MemoryCeiling(MemoryCeiling&& other) noexcept;
  MemoryCeiling& operator=(MemoryCeiling&& other) noexcept;
  // Removes the request; the ceiling becomes the smallest remaining one.
  ~MemoryCeiling();

  std::uint64_t bytes() const { return bytes_; }

 private:
  void release() noexcept;

  std::shared_ptr<Manager> manager_;  // none once moved from
  std::uint64_t token_ = 0;
  std::uint64_t bytes_ = 0;
};

// A ceiling of the process-wide manager.
[[nodiscard]] MemoryCeiling memory_ceiling(std::uint64_t bytes);

}  // namespace zelvo_scratch
