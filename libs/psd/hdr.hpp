#pragma once
// The HDR toning settings a PSD file with 32-bit samples carries in its
// colour mode data section: the fixed defaults written for documents that
// have no colour mode data of their own.

#include "libs/psd/io.hpp"

namespace marblewick_psd::hdr {

// The 110 bytes of the default settings: an "hdrt" record with the toning
// curve named "Linear", then an "hdra" record.
io::Bytes default_toning_data();

}  // namespace marblewick_psd::hdr
