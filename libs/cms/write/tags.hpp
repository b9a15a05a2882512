#pragma once
// The writer's internal tag encoders, on the parts of a lookup rather than on
// the `Lut` itself, so that they can be exercised on stage lists directly.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "libs/cms/pipeline.hpp"
#include "libs/cms/write.hpp"

namespace marblewick_cms::write::detail {

// s15Fixed16ArrayType of nine numbers, row by row: 44 bytes.
Bytes sf32_matrix(const std::array<double, 9>& matrix);

// lutAtoBType ("mAB ") or lutBtoAType ("mBA ") data, padded to a multiple of
// 4, or nothing when the stages have no shape the type can hold.
std::optional<Bytes> lut_ab(std::span<const Stage> stages, std::uint32_t inputs,
                            std::uint32_t outputs, Direction direction);

// lut8Type ("mft1") or lut16Type ("mft2") data, or nothing when the stages
// have no shape the type can hold.
std::optional<Bytes> lut_mft(std::span<const Stage> stages, Precision precision);

// Entries per table of "mft2" for one `Curves` stage: the largest natural
// size of its curves, at least 2 and at most 4096.
std::uint32_t mft2_table_size(const std::vector<Curve>& curves);

// The largest CLUT either lookup layout may hold, in values; the reader
// refuses bigger ones.
inline constexpr std::uint64_t max_clut_values = 16'777'216;

}  // namespace marblewick_cms::write::detail
