// Where the show's picture lies in a frame of any size. The show draws a 4:3
// picture (its projection and overlays are made for it): the largest one that
// fits the frame, centred, with black bars on the rest (left and right for a
// wide frame, above and below for a tall one; none for a 4:3 frame). Its
// width is a multiple of 8, so that on a frame of even sides the picture is
// exactly 4:3 and exactly centred. With supersampling the show draws at N
// times the picture's size and each pixel of the frame is the mean of the
// N x N drawn pixels over it (an area filter).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct FrameLayout {
  int frameWidth = 0;
  int frameHeight = 0;
  int pictureWidth = 0;
  int pictureHeight = 0;
  int left = 0;  // the picture's offset from the frame's left and top edges
  int top = 0;
  int supersample = 1;

  int DrawnWidth() const { return pictureWidth * supersample; }
  int DrawnHeight() const { return pictureHeight * supersample; }
  // The drawn picture is the frame as it is: nothing to filter or place.
  bool Direct() const {
    return supersample == 1 && pictureWidth == frameWidth && pictureHeight == frameHeight;
  }
};

// For a frame of even width and height of at least 8 x 6.
FrameLayout LayOutFrame(int width, int height, int supersample);

// Fills frame (frameWidth x frameHeight) from drawn (DrawnWidth x
// DrawnHeight): the picture filtered down into its place, the bars black.
// Both four bytes a pixel (BGRX or RGBA alike: the bars are four zeros),
// rows bottom to top as GL reads them.
void ComposeFrame(const FrameLayout& layout, const uint8_t* drawn, uint8_t* frame);

// Turns each drawn picture into a frame of the layout in a buffer of its own,
// or passes it on as it is when it already is the frame.
class FrameComposer {
 public:
  explicit FrameComposer(const FrameLayout& layout);
  // The frame for drawn; valid until the next call.
  const uint8_t* Compose(const uint8_t* drawn);

 private:
  FrameLayout layout_;
  std::vector<uint8_t> frame_;
};
