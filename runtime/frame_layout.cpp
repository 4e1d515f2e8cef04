#include "runtime/frame_layout.h"

#include <algorithm>
#include <cstring>

namespace {

// The picture's width steps: 4:3 with an even height and even bars.
constexpr int kWidthStep = 8;

// Four bytes a pixel in any order: each byte is filtered on its own.
constexpr int kPixelBytes = 4;

// One row of the frame's picture: each pixel the rounded mean of the N x N
// drawn pixels over it. N fixed at compile time lets the divisions by N * N
// become multiplications.
template <int N>
void FilterRow(const uint8_t* drawn, size_t drawnStride, int width, uint8_t* out) {
  constexpr uint32_t kCount = N * N;
  for (int x = 0; x < width; ++x) {
    uint32_t sums[kPixelBytes] = {};
    for (int row = 0; row < N; ++row) {
      const uint8_t* pixel = drawn + row * drawnStride + static_cast<size_t>(x) * N * kPixelBytes;
      for (int column = 0; column < N; ++column, pixel += kPixelBytes) {
        for (int channel = 0; channel < kPixelBytes; ++channel) sums[channel] += pixel[channel];
      }
    }
    for (int channel = 0; channel < kPixelBytes; ++channel) {
      out[x * kPixelBytes + channel] = static_cast<uint8_t>((sums[channel] + kCount / 2) / kCount);
    }
  }
}

using RowFilter = void (*)(const uint8_t*, size_t, int, uint8_t*);

RowFilter FilterFor(int supersample) {
  switch (supersample) {
    case 2:
      return FilterRow<2>;
    case 3:
      return FilterRow<3>;
    case 4:
      return FilterRow<4>;
    default:
      return FilterRow<1>;
  }
}

}  // namespace

FrameLayout LayOutFrame(int width, int height, int supersample) {
  FrameLayout layout;
  layout.frameWidth = width;
  layout.frameHeight = height;
  layout.supersample = supersample;
  layout.pictureWidth = std::min(width, height * 4 / 3) / kWidthStep * kWidthStep;
  layout.pictureHeight = layout.pictureWidth * 3 / 4;
  layout.left = (width - layout.pictureWidth) / 2;
  layout.top = (height - layout.pictureHeight) / 2;
  return layout;
}

void ComposeFrame(const FrameLayout& layout, const uint8_t* drawn, uint8_t* frame) {
  const size_t frameStride = static_cast<size_t>(layout.frameWidth) * kPixelBytes;
  const size_t drawnStride = static_cast<size_t>(layout.DrawnWidth()) * kPixelBytes;
  const size_t pictureBytes = static_cast<size_t>(layout.pictureWidth) * kPixelBytes;
  const size_t leftBytes = static_cast<size_t>(layout.left) * kPixelBytes;
  const RowFilter filter = FilterFor(layout.supersample);
  // Rows bottom to top: the bar below the picture has the same height as
  // the one above it.
  const int bottom = layout.frameHeight - layout.top - layout.pictureHeight;
  for (int y = 0; y < layout.frameHeight; ++y) {
    uint8_t* row = frame + frameStride * y;
    const int pictureRow = y - bottom;
    if (pictureRow < 0 || pictureRow >= layout.pictureHeight) {
      std::memset(row, 0, frameStride);
      continue;
    }
    std::memset(row, 0, leftBytes);
    filter(drawn + drawnStride * pictureRow * layout.supersample, drawnStride, layout.pictureWidth,
           row + leftBytes);
    std::memset(row + leftBytes + pictureBytes, 0, frameStride - leftBytes - pictureBytes);
  }
}

FrameComposer::FrameComposer(const FrameLayout& layout)
    : layout_(layout),
      frame_(layout.Direct()
                 ? 0
                 : static_cast<size_t>(layout.frameWidth) * layout.frameHeight * kPixelBytes) {}

const uint8_t* FrameComposer::Compose(const uint8_t* drawn) {
  if (layout_.Direct()) return drawn;
  ComposeFrame(layout_, drawn, frame_.data());
  return frame_.data();
}
