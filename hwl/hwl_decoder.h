// HWL decoder: file -> pixel buffer ready for texture upload.
//
// Use: LoadHwlImage(pixels, header, "data/picture00.hwl", true). The caller
// owns the header and the pixel buffer; all working memory lives only
// inside the call. The lower-level steps are public so that tests and tools
// can run each one alone; they work on whole planes.
//
// Memory. Beside the pixel buffer the loader holds the file's packed streams
// and a few rows of each wavelet pass per plane, never a whole plane: rows
// are decoded on demand from an index of where each row's symbols start.
// A picture of a million coefficients or more (all planes together) is
// split: the calling thread and one more that lives only inside the call
// each decode half of the rows. A smaller one is decoded on the calling
// thread alone. The result does not depend on which thread decodes what.
//
// Limits. A file is rejected as Malformed before anything is allocated when
// Levels > 16, a used plane's ValueBits is outside 1..8, or Width or Height is
// 0 or not a multiple of 2^(Levels + 1); the status names the field. A file
// shorter than its header's counts say is a short read, found before the
// stream buffers are allocated.
// A Depth other than 8 or 24 fills the header and decodes nothing. Codes that
// run out before W x H coefficients leave the rest of the plane 0.
//
// Precision. Coefficient planes hold doubles; everything computed on the way
// to a stored double is carried in long double (64-bit mantissa) and rounded
// once when stored. The smoothing of the inverse wavelet compares doubles for
// exact equality, so that single rounding decides which pairs are blended.
// Where long double is binary128 in software (WebAssembly), the same stored
// doubles are formed in double arithmetic wherever that decides them
// (hwl/binary128_sum_product.h).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "hwl/hwl_format.h"
#include "hwl/hwl_stream.h"

// Missing file = 2 and short read = 100 are the file layer's I/O codes, used
// as the process exit status by the caller; Malformed covers impossible header fields.
enum class HwlError { None = 0, NotFound = 2, ShortRead = 100, Malformed = 101 };
const char* HwlErrorText(HwlError error);  // "file not found", ...

// The one way every reading call reports: a code for the caller to act on and
// a sentence for a person, naming the field and the limit ("Levels 17 is
// above 16", "Width 100 is not a multiple of 32 for 4 levels"). Short reads
// come back here too; no reading call lets a stream error escape.
struct HwlStatus {
  HwlError code = HwlError::None;
  std::string detail;  // empty for None

  bool Ok() const { return code == HwlError::None; }
  // detail, or the code's general text when there is none.
  std::string Text() const;
  friend bool operator==(const HwlStatus& status, HwlError code) { return status.code == code; }
};

// Decodes fileName. With allocate, pixels receives a new buffer (W x H bytes for Depth 8,
// W x H x 4 bytes B,G,R,0 for Depth 24; nothing for other depths, header still filled).
// Without allocate, pixels must already hold that many bytes. On an error
// pixels is left as it was.
HwlStatus LoadHwlImage(std::unique_ptr<uint8_t[]>& pixels, HwlHeader& header,
                       const std::string& fileName, bool allocate);
// The size of the buffer LoadHwlImage allocates for header's picture (0 for
// a depth it skips).
size_t HwlPixelBytes(const HwlHeader& header);
// The same from a stream at its current position.
HwlStatus LoadHwlImageFromStream(std::unique_ptr<uint8_t[]>& pixels, HwlHeader& header,
                                 HwlStream& stream, bool allocate);

// Reads the first 36 bytes of fileName.
HwlStatus ReadHwlHeader(const std::string& fileName, HwlHeader& header);
// None when the header describes an image this decoder can decode (or a depth
// it skips); Malformed with the offending field otherwise.
HwlStatus CheckHwlHeader(const HwlHeader& header);

// Reads the whole file: header, tables, then each plane's codes and values
// expanded into its integer plane. Each plane must hold at least W x H
// integers (Malformed otherwise); a grey image touches plane0 and table0 only.
// tables receive the file's L + 2 entries, the rest set to 0.
HwlStatus ReadHwlPlanes(const std::string& fileName, std::span<int32_t> plane0,
                        std::span<int32_t> plane1, std::span<int32_t> plane2, HwlTable& table0,
                        HwlTable& table1, HwlTable& table2);
HwlStatus ReadHwlPlanesFromStream(HwlStream& stream, std::span<int32_t> plane0,
                                  std::span<int32_t> plane1, std::span<int32_t> plane2,
                                  HwlTable& table0, HwlTable& table1, HwlTable& table2);

// Expands codes (one per byte) and values (one per byte) into width x height
// integers. The plane is cleared first; a code that needs a missing value, or
// a run without its extra code, ends the plane.
void DecodeSymbols(int32_t* plane, const uint8_t* codes, uint32_t codeCount, const uint8_t* values,
                   uint32_t valueCount, int width, int height, int valueBits);

// coefficients[n] := ints[n] / scale of its band (0 for a band whose scale is 0).
void DequantisePlane(const int32_t* ints, double* coefficients, int width, int height, int levels,
                     const HwlTable& table);

// Levels + 1 synthesis passes over the region w x h of planes with the given
// stride and allocated rows; the coarser passes are rebuilt in place in
// source, the last one lands in destination (which may be source). w and h
// must be multiples of 2^(levels + 1).
//
// Each pass synthesises columns, then rows. Along a line, pair j has the low
// value lo(j) and the detail d(j); plain synthesis gives (lo + d) k above and
// (lo - d) k below, k = 1/sqrt(2). This is not the exact inverse: an interior
// pair (neither the first nor the last of its line) whose d(j) is 0 smooths
// towards its neighbours instead:
//   upper = (0.8 lo(j) + 0.2 lo(j-1)) k  when d(j-1) = 0, lo(j) != lo(j+1)
//           and (j + 1 is the last pair or lo(j+1) != lo(j+2)); else lo(j) k
//   lower = (0.8 lo(j) + 0.2 lo(j+1)) k  when d(j+1) = 0, lo(j) != lo(j-1)
//           and (j - 1 is the first pair or lo(j-1) != lo(j-2)); else lo(j) k
// Comparisons are exact tests on the stored doubles; the blend is summed in
// extended precision with extended 0.8 and 0.2, times k, then rounded once.
// Example, one column: lo = 10, 20, 30, 40, 50 and d(1) = d(2) = d(3) = 0.
// Pair 2 gives 28k and 32k instead of 30k twice. With d(3) = 0.001 instead,
// pair 2's lower stays 30k and pair 3 is plain synthesis.
void InverseWavelet(double* source, double* destination, int w, int h, int stride, int rows,
                    int levels);

// Inverse wavelet of Y, U and V (each modified in place), then the colour
// conversion into r, g and b, for every element of the stride x rows planes.
void YuvToRgbPlanes(double* y, double* u, double* v, double* r, double* g, double* b, int w, int h,
                    int stride, int rows, int levels);

// Sample -> byte: <= 0 gives 0, >= 255 gives 255, otherwise the nearest
// integer with ties to even.
uint8_t StoreSample(double value);
void StoreGrey(const double* coefficients, uint8_t* pixels, int width, int height);
// Four bytes per pixel: blue, green, red, 0.
void StoreBgr(const double* r, const double* g, const double* b, uint8_t* pixels, int width,
              int height);
