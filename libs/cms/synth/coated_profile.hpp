#pragma once
// The synthetic coated CMYK profile: the ink model sampled into a CMYK-to-Lab
// table, inverted into a colorimetric and a perceptual Lab-to-CMYK table, and
// assembled into a version 4.3 output profile with its ICC bytes attached.
//
// Both table directions hold the legacy 16-bit L*a*b* encoding of "mft2"
// tables, scaled to 0..1: L* = v * 100 * 65535 / 65280 and
// a*, b* = v * 65535 / 256 - 128.
//
// Building the Lab-to-CMYK tables runs their rows on the data-parallel pool;
// the caller blocks until every row is done. Nothing here keeps state between
// calls, and the result does not depend on scheduling.

#include <string_view>

#include "libs/cms/clut.hpp"
#include "libs/cms/profile.hpp"
#include "libs/cms/synth/gamut_boundary.hpp"
#include "libs/cms/synth/ink_model.hpp"

namespace marblewick_cms::synth {

// The copyright text of the synthesised profile.
inline constexpr std::string_view kCoatedCopyright =
    "Copyright (c) Zelvo Vurer. Synthesised from an ink model; free to use, copy and embed.";

// The CMYK-to-Lab table: a2b_grid points per input (C slowest, K fastest),
// three outputs in the legacy Lab encoding, every point sampled, including
// those beyond the ink limit. A grid of 0 points is the caller's breach and
// panics.
Clut a2b_table(const CmykModel& model, const CmykSynthOptions& options);

// A Lab-to-CMYK table: b2a_grid points per input (L* slowest, b* fastest),
// four outputs C, M, Y, K. Without a boundary each point is separated as it
// is (colorimetric); with one, it is first compressed into the gamut
// (perceptual). Each point is seeded with the separation of its lower-b*
// neighbour, so a row of constant L* and a* is solved in order. A grid of 0
// points is the caller's breach and panics.
Clut b2a_table(const CmykModel& model, const CmykSynthOptions& options,
               const GamutBoundary* boundary);

// Wraps a table as an "mft2" lookup: identity two-sample table curves on
// every input and output around the table. Table values are unchanged.
Lut lut16(Clut clut);

// The profile: class output, CMYK data, Lab connection space, version 4.3,
// intent 0, the options' description, the paper white at s15Fixed16
// resolution, the CMYK-to-Lab lookup for all three intents, the perceptual
// Lab-to-CMYK lookup for intents 0 and 2 and the colorimetric one for 1.
// The encoding is attached. Never fails.
Profile cmyk_profile(const CmykSynthOptions& options);

}  // namespace marblewick_cms::synth
