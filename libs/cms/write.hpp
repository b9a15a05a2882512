#pragma once
// The ICC profile writer (module `write`): turns an in-memory `Profile` into
// the bytes of a version 4.3 ICC profile. The output depends on the profile's
// content alone (constant date, zero profile ID), so equal profiles give equal
// bytes; profile identity and the transform cache rest on that.
//
// Encoding never fails. A lookup whose stages have no shape its tag type can
// hold is left out of the file; every other tag is always written. Every
// function here only reads its arguments and may run on any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "libs/cms/curve.hpp"

namespace marblewick_cms::profile {
struct Profile;
struct Lut;
}  // namespace marblewick_cms::profile

namespace marblewick_cms::write {

using Bytes = std::vector<std::uint8_t>;
// A shared, never copied ICC image (the type of `Profile::bytes`).
using SharedBytes = std::shared_ptr<const Bytes>;

// Which way a lookup converts; decides between "mAB " and "mBA ".
enum class Direction : std::uint8_t { DeviceToPcs, PcsToDevice };

// Sample precision of "mft1" (8 bits) and "mft2" (16 bits).
enum class Precision : std::uint8_t { Bits8 = 8, Bits16 = 16 };

// The whole profile: 128-byte header, tag count, tag table, data area. Tags
// with byte-for-byte equal data share one block.
Bytes encode(const profile::Profile& profile);

// XYZType: "XYZ ", four zero bytes, X, Y, Z as s15Fixed16 (20 bytes).
Bytes xyz_type(double x, double y, double z);

// One curve as "curv" (identity, table) or "para" (gamma, parametric),
// unpadded.
Bytes curve_elem(const Curve& curve);

// multiLocalizedUnicodeType with one "enUS" record holding `text` (UTF-8) as
// UTF-16 without terminator, unpadded. Invalid UTF-8 becomes U+FFFD.
Bytes mluc(std::string_view text);

// lutAtoBType (device to PCS) or lutBtoAType (PCS to device), or nothing when
// the lookup's stages have no shape the type can hold. Accepted, in
// processing order, device to PCS: [B], [M, Matrix, B], [A, Clut, B],
// [A, Clut, M, Matrix, B]; PCS to device the same lists reversed. Curve
// stages must be as wide as their side of the lookup, a matrix 3 x 3 with
// three offsets, a CLUT of the lookup's channel counts with 1 to 255 grid
// points per input; without a CLUT, inputs must equal outputs.
std::optional<Bytes> encode_ab(const profile::Lut& lut, Direction direction);

// lut8Type or lut16Type, or nothing when the lookup's stages have no shape
// the type can hold: [Curves, Clut, Curves], optionally after a 3 x 3 Matrix
// (coefficients written, offsets dropped), one grid size of 1 to 255 on every
// input, one curve per CLUT input and output. Curves are written as they are
// when they are tables of the layout's length (256 for 8 bits; for 16 bits
// the largest natural length in the stage, 2 to 4096), resampled otherwise.
std::optional<Bytes> encode_mft(const profile::Lut& lut, Precision precision);

}  // namespace marblewick_cms::write
