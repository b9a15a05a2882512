#include "zelvo/zelvo-startup/src/bounded.hpp"

namespace zelvo_startup {

namespace {

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

std::string bounded(std::string_view text) {
  std::size_t cut = text.size();
  if (cut > kMaxTextBytes) {
    cut = kMaxTextBytes;
    // A UTF-8 character has at most three continuation bytes; stepping back
    // over more than that would only follow malformed input.
    for (int step = 0; step < 3 && cut > 0 && is_continuation(text[cut]); ++step) --cut;
    if (is_continuation(text[cut])) cut = kMaxTextBytes;
  }
  std::string out(text.substr(0, cut));
  for (char& c : out) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

}  // namespace zelvo_startup
