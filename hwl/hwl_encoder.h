// HWL encoder: sample planes -> HWL file or stream.
//
// Use, colour: RgbToYuvPlanes; optionally ZeroSmallCoefficients on each
// plane; QuantisePlanes; WriteHwlFile (depth 24). Grey: ForwardWavelet;
// QuantisePlane; WriteHwlFile (depth 8). The caller chooses levels, bit
// widths and threshold and owns every plane and table.
//
// Limits, not checked: value bits 1..8, levels 0..16, W and H multiples of
// 2^(levels + 1) and below 65536. Planes are stride x rows doubles, row-major.
//
// Precision. Planes and tables hold doubles; each value is computed in long
// double and rounded once when stored. Quantised integers are rounded to the
// nearest, ties to even.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hwl/hwl_format.h"
#include "hwl/hwl_stream.h"

// Y = 0.3 R + 0.59 G + 0.11 B, U = 0.493 (B - Y), V = 0.877 (R - Y) into
// temporaries, then ForwardWavelet of each into y, u, v.
void RgbToYuvPlanes(const double* r, const double* g, const double* b, double* y, double* u,
                    double* v, int w, int h, int stride, int rows, int levels);
// The one colour conversion of every encoding path: plane 0, 1 or 2 (Y, U
// or V) of one pixel.
double YuvOfRgb(int plane, double r, double g, double b);
// Levels + 1 analysis passes over the region w x h; source and destination may
// be the same plane. Its working memory is a strip of 64 columns, not a plane.
void ForwardWavelet(const double* source, double* destination, int w, int h, int stride, int rows,
                    int levels);

// Sets every non-zero coefficient with |c| <= threshold outside the LL band to
// 0; returns how many it set.
int64_t ZeroSmallCoefficients(double* plane, double threshold, int width, int height, int levels);
int64_t CountZeros(const int32_t* ints, int width, int height);

// Quantises each band to valueBits bits: s = (2^b - 1) / max |c| as an
// extended quotient, every integer Round(c x s) with that s, and only the
// table entry rounded to a double: table[p] for the detail bands of pass p,
// table[levels + 1] for the LL band (levels + 2 entries written).
void QuantisePlane(const double* coefficients, int32_t* ints, int width, int height, int levels,
                   int valueBits, double* table);
void QuantisePlanes(const double* y, const double* u, const double* v, int32_t* intsY,
                    int32_t* intsU, int32_t* intsV, int width, int height, int levels, int bitsY,
                    int bitsU, int bitsV, double* tableY, double* tableU, double* tableV);

// Appends one code per byte to codes and one value per byte to values,
// advancing the counts (which the caller starts at 0). Each needs at most
// width x height bytes.
void EncodeSymbols(const int32_t* ints, uint8_t* codes, uint32_t& codeCount, uint8_t* values,
                   uint32_t& valueCount, int width, int height, int valueBits);

// depth 8 writes a grey image from intsY / tableY / bitsY (the other planes
// are not read); depth 24 all three; any other depth writes nothing. The file
// version replaces fileName and returns false when it cannot be created or
// written. The stream version writes at the stream's position and throws
// HwlStreamError (kHwlStreamWriteError) on a short write; for depth 24 it
// rewrites the header at position 0, so the stream must start there, and it
// is left just behind that header.
bool WriteHwlFile(const std::string& fileName, const int32_t* intsY, const int32_t* intsU,
                  const int32_t* intsV, int width, int height, int depth, int levels,
                  const double* tableY, const double* tableU, const double* tableV, int bitsY,
                  int bitsU, int bitsV);
void WriteHwlStream(HwlStream& stream, const int32_t* intsY, const int32_t* intsU,
                    const int32_t* intsV, int width, int height, int depth, int levels,
                    const double* tableY, const double* tableU, const double* tableV, int bitsY,
                    int bitsU, int bitsV);

// A file written one coefficient plane at a time, for a caller that holds
// one plane at a time: each plane is quantised as QuantisePlane does it and
// coded as EncodeSymbols does it, straight into packed streams, without an
// integer plane. The bytes are those WriteHwlStream writes from the same
// planes. Depth 8 takes one plane, depth 24 three (Y, U, V in that order).
class HwlPlaneWriter {
 public:
  HwlPlaneWriter(int width, int height, int depth, int levels, const int bits[3]);
  // The next plane's width x height coefficients; read only during the call.
  void AddPlane(const double* coefficients);
  // The whole file, once every plane is added.
  std::vector<uint8_t> Finish();

 private:
  int width_, height_, levels_, planeCount_;
  int planesAdded_ = 0;
  HwlHeader header_;
  double tables_[3][kHwlTableEntries] = {};
  std::vector<uint8_t> file_;
};
