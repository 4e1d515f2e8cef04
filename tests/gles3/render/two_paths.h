// Draws the same GL calls on the GL 1.1 path and through the ES 3.0 layer,
// offscreen, and measures how far the pictures are apart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // rows bottom to top, as GL reads them
};

// Opens a size x size offscreen context of the given kind, fills the show's
// table from it, runs draw and reads the picture back. Empty on failure, with
// the reason in error.
Picture RenderWith(HeadlessGl api, int size, void (*draw)(), std::string& error);

// Peak signal-to-noise ratio over all channels, in dB; infinite when equal.
double Psnr(const Picture& a, const Picture& b);
// Pixels whose largest channel difference exceeds tolerance.
int PixelsApart(const Picture& a, const Picture& b, int tolerance);
// Pixels that differ from the colour of the bottom-left corner.
int DrawnPixels(const Picture& picture);

// Writes the picture as a binary PPM (upright), for looking at a failure.
void WritePpm(const std::string& path, const Picture& picture);
