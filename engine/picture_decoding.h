// A picture file decoded to pixels: the first step of Texture::Load. A
// platform that holds the files before the loading asks for them (the web
// page, as each arrives while the rest downloads) decodes them ahead, or has
// them decoded beside the loading's thread; the load then takes that
// decoding instead of decoding the file again. The
// result is the same either way: the same decoder on the same bytes, its
// failure included, which the load reports at its own step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "hwl/hwl_decoder.h"

struct DecodedPicture {
  HwlStatus status;
  HwlHeader header{};
  std::unique_ptr<uint8_t[]> pixels;  // as LoadHwlImage allocates them
};

// Decodes file now and keeps the result for the next DecodePicture of it.
void DecodePictureAhead(const std::string& file);
// Keeps a decoding of file made elsewhere by the same decoder (the web
// page's picture workers) for the next DecodePicture of it.
void KeepDecodedPicture(const std::string& file, DecodedPicture picture);
// A copy of the decoding kept for file (a file loaded more than once is
// decoded once), or else file decoded now.
DecodedPicture DecodePicture(const std::string& file);
// Drops the kept decodings.
void DropPicturesDecodedAhead();
