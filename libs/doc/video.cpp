#include "libs/doc/video.hpp"

#include "libs/base/json/define.hpp"

namespace marblewick_doc::video {

bool operator==(const VideoData& a, const VideoData& b) {
  const bool same_originals =
      a.original_frames.has_value() == b.original_frames.has_value() &&
      (!a.original_frames || a.original_frames->size() == b.original_frames->size());
  return a.frames.size() == b.frames.size() && same_originals && a.source == b.source &&
         a.fps == b.fps && a.show_altered == b.show_altered;
}

}  // namespace marblewick_doc::video

MW_JSON_ENTRY_POINTS(marblewick_doc::video::VideoSource);
MW_JSON_ENTRY_POINTS(marblewick_doc::video::Timeline);
