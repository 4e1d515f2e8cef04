/*
 * Renders one draw function into an offscreen context of either kind and reads back an RGB
 * picture, then scores two such pictures. The scores are peak signal-to-noise ratio, the count of
 * pixels apart beyond a tolerance, and the count of pixels unlike the first pixel. Rows are held
 * bottom to top, and WritePpm flips them for viewing.
 */
#include "tests/gles3/render/two_paths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/gl.h"

Picture RenderWith(HeadlessGl api, int size, void (*draw)(), std::string& error) {
  HeadlessPlatform platform(api);
  const WindowRequest request{"two paths", size, size, 32, false};
  if (platform.OpenWindow(request) != WindowFailure::None) {
    error = platform.FailureDetail();
    return {};
  }
  // LoadGlFunctions gives back the name of an entry it could not resolve, or null when it resolved
  // them all.
  if (const char* missing =
          LoadGlFunctions([&](const char* name) { return platform.GlProcAddress(name); })) {
    error = std::string("missing ") + missing;
    return {};
  }
  // A new pbuffer holds whatever its memory held.
  gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  draw();
  Picture picture{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 3)};
  // Alignment 1 keeps each row at exactly size × 3 bytes to match the vector, even when that is
  // not a multiple of 4.
  gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.ReadPixels(0, 0, size, size, GL_RGB, GL_UNSIGNED_BYTE, picture.rgb.data());
  platform.CloseWindow();
  return picture;
}

double Psnr(const Picture& a, const Picture& b) {
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    const double d = static_cast<double>(a.rgb[i]) - b.rgb[i];
    sum += d * d;
  }
  // Identical pictures return here instead of dividing by a zero mean.
  if (sum == 0) return std::numeric_limits<double>::infinity();
  const double mean = sum / static_cast<double>(a.rgb.size());
  return 10 * std::log10(255.0 * 255.0 / mean);
}

int PixelsApart(const Picture& a, const Picture& b, int tolerance) {
  int count = 0;
  for (size_t i = 0; i + 2 < a.rgb.size(); i += 3) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a.rgb[i + c] - b.rgb[i + c]));
    if (worst > tolerance) ++count;
  }
  return count;
}

int DrawnPixels(const Picture& picture) {
  int count = 0;
  for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
    // Compares each pixel with the first three bytes, which hold the bottom-left pixel.
    if (!std::equal(&picture.rgb[i], &picture.rgb[i] + 3, picture.rgb.data())) ++count;
  }
  return count;
}

void WritePpm(const std::string& path, const Picture& picture) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return;
  std::fprintf(file, "P6\n%d %d\n255\n", picture.width, picture.height);
  const size_t row = static_cast<size_t>(picture.width) * 3;
  // Writing from the last stored row first turns the bottom-to-top rows upright.
  for (int y = picture.height - 1; y >= 0; --y) {
    std::fwrite(&picture.rgb[y * row], 1, row, file);
  }
  std::fclose(file);
}
