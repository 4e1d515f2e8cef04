/*
 * Keeps decoded pictures by file name in one map, so that a load takes a decoding made earlier
 * instead of decoding the file again. DecodePictureAhead and KeepDecodedPicture store into it (a
 * later entry replaces an earlier one), DecodePicture copies from it or decodes now, and
 * DropPicturesDecodedAhead empties it.
 */
#include "engine/picture_decoding.h"

#include <cstring>
#include <map>
#include <utility>

#include "base/timed_span.h"

namespace {

// Main thread only, filled before the loading and emptied by it.
std::map<std::string, DecodedPicture>& DecodedAhead() {
  static std::map<std::string, DecodedPicture> pictures;
  return pictures;
}

DecodedPicture DecodeNow(const std::string& file) {
  const TimedSpan span("HWL decoding");
  DecodedPicture picture;
  picture.status = LoadHwlImage(picture.pixels, picture.header, file, true);
  return picture;
}

}  // namespace

void DecodePictureAhead(const std::string& file) {
  KeepDecodedPicture(file, DecodeNow(file));
}

void KeepDecodedPicture(const std::string& file, DecodedPicture picture) {
  DecodedAhead().insert_or_assign(file, std::move(picture));
}

DecodedPicture DecodePicture(const std::string& file) {
  auto kept = DecodedAhead().find(file);
  if (kept == DecodedAhead().end()) return DecodeNow(file);
  const DecodedPicture& ahead = kept->second;
  // A copy, not a move, so the kept entry stays for a file loaded again; a failed decoding without
  // pixels copies only its status and header.
  DecodedPicture picture{ahead.status, ahead.header, nullptr};
  if (ahead.pixels) {
    const size_t bytes = HwlPixelBytes(ahead.header);
    picture.pixels = std::make_unique_for_overwrite<uint8_t[]>(bytes);
    std::memcpy(picture.pixels.get(), ahead.pixels.get(), bytes);
  }
  return picture;
}

void DropPicturesDecodedAhead() {
  DecodedAhead().clear();
}
