// read_pixels WINDOW_ID X Y [X Y ...]: prints "r g b" (0..255) for each
// window pixel, one line each, straight from the X server; fast enough to
// sample a running program many times a second. Exit status 1 when the
// window cannot be read.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

namespace {

int Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const unsigned long value = (pixel & mask) >> shift;
  const unsigned long maximum = mask >> shift;
  return static_cast<int>(value * 255 / maximum);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    std::fputs("usage: read_pixels WINDOW_ID X Y [X Y ...]\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fputs("read_pixels: cannot open the display\n", stderr);
    return 1;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  int status = 0;
  for (int i = 2; i + 1 < argc; i += 2) {
    const int x = std::atoi(argv[i]), y = std::atoi(argv[i + 1]);
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) {
      std::fprintf(stderr, "read_pixels: cannot read %d,%d\n", x, y);
      status = 1;
      break;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0);
    std::printf("%d %d %d\n", Channel(pixel, image->red_mask), Channel(pixel, image->green_mask),
                Channel(pixel, image->blue_mask));
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return status;
}
