#pragma once
// Names of files that are created, then moved into place or deleted: the
// speed cache while it is written, and the speed measurement's probe file.

#include <string>
#include <string_view>

namespace zelvo_scratch::probe {

// "{prefix}-{process id}-{nonce}.part", the nonce drawn from files::NONCE
// (files::next_nonce_raw), written in decimal.
std::string temporary_name(std::string_view prefix);

}  // namespace zelvo_scratch::probe
