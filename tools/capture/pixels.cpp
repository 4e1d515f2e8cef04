/*
 * Repacks read-back pixels for the PNG writer, three bytes out for every four in.
 */
#include "tools/capture/pixels.h"

void BgrxToRgb(const uint8_t* bgrx, uint8_t* rgb, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i, bgrx += kBgrxBytes, rgb += kRgbBytes) {
    rgb[0] = bgrx[2];
    rgb[1] = bgrx[1];
    rgb[2] = bgrx[0];
  }
}
