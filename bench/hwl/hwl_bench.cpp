// Decode and encode speed of HWL beside libpng on the same picture, and a
// memcpy of the decoded size as the ceiling. Counters: megapixels per second
// of wall-clock time, the time a caller waits: a colour picture is decoded on
// two threads (the CPU column is the calling thread's share only). The
// ...OneCpu rows run the same decodes with the process held on one CPU, so
// that their time is the work of all threads together, and their CPU
// column is the whole process's: the figure per CPU, which other jobs on
// the machine disturb far less than the wall clock.
//   build/bin/hwl_bench
#include <benchmark/benchmark.h>
#include <png.h>
#include <sched.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/hwl/bench_picture.h"
#include "hwl/hwl_decoder.h"
#include "hwl/hwl_encoder.h"

namespace {

struct Picture {
  int width, height, channels;
  std::vector<uint8_t> samples;  // R, G, B or grey
};

Picture MakePicture(int width, int height, int channels) {
  return {width, height, channels, hwlbench::MakeSamples(width, height, channels)};
}

constexpr int kLevels = 4;
constexpr int kBits[3] = {7, 5, 5};

// The caller's sample, coefficient and integer planes for one picture size.
// The codec takes them from its caller; a tool encoding a batch of pictures
// allocates them once, and so does the benchmark, so that the timings are
// the codec's and not the allocator's.
struct CallerPlanes {
  std::vector<double> in[3], planes[3];
  std::vector<int32_t> ints[3];

  explicit CallerPlanes(const Picture& p) {
    const size_t count = size_t(p.width) * p.height;
    for (int c = 0; c < 3; ++c) {
      in[c].resize(count);
      planes[c].resize(count);
      ints[c].resize(count);
    }
  }
};

std::vector<uint8_t> EncodeHwl(const Picture& p, CallerPlanes& caller) {
  const size_t count = size_t(p.width) * p.height;
  auto& [in, planes, ints] = caller;
  double tables[3][kHwlTableEntries] = {};
  if (p.channels == 3) {
    for (int c = 0; c < 3; ++c) {
      for (size_t n = 0; n < count; ++n) in[c][n] = p.samples[3 * n + c];
    }
    RgbToYuvPlanes(in[0].data(), in[1].data(), in[2].data(), planes[0].data(), planes[1].data(),
                   planes[2].data(), p.width, p.height, p.width, p.height, kLevels);
    QuantisePlanes(planes[0].data(), planes[1].data(), planes[2].data(), ints[0].data(),
                   ints[1].data(), ints[2].data(), p.width, p.height, kLevels, kBits[0], kBits[1],
                   kBits[2], tables[0], tables[1], tables[2]);
  } else {
    for (size_t n = 0; n < count; ++n) planes[0][n] = p.samples[n];
    ForwardWavelet(planes[0].data(), planes[0].data(), p.width, p.height, p.width, p.height,
                   kLevels);
    QuantisePlane(planes[0].data(), ints[0].data(), p.width, p.height, kLevels, kBits[0],
                  tables[0]);
  }
  HwlMemoryStream stream;
  WriteHwlStream(stream, ints[0].data(), ints[1].data(), ints[2].data(), p.width, p.height,
                 p.channels == 3 ? 24 : 8, kLevels, tables[0], tables[1], tables[2], kBits[0],
                 kBits[1], kBits[2]);
  return stream.Bytes();
}

void PngWrite(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}
void PngFlush(png_structp) {}

std::vector<uint8_t> EncodePng(const Picture& p) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, p.width, p.height, 8,
               p.channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < p.height; ++y)
    png_write_row(png, p.samples.data() + size_t(y) * p.width * p.channels);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

struct PngReader {
  const std::vector<uint8_t>* bytes;
  size_t position;
};
void PngRead(png_structp png, png_bytep data, png_size_t size) {
  auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
  std::memcpy(data, r->bytes->data() + r->position, size);
  r->position += size;
}

void DecodePng(const std::vector<uint8_t>& bytes, uint8_t* out, int channels) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  PngReader reader{&bytes, 0};
  png_set_read_fn(png, &reader, PngRead);
  png_read_info(png, info);
  // The same output as the HWL decoder: B, G, R, 0 for colour.
  if (channels == 3) {
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
  }
  png_read_update_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  const int height = static_cast<int>(png_get_image_height(png, info));
  for (int y = 0; y < height; ++y) png_read_row(png, out + y * rowBytes, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
}

Picture PictureFor(const benchmark::State& state) {
  return state.range(0) == 3 ? MakePicture(512, 512, 3) : MakePicture(256, 256, 1);
}

void Finish(benchmark::State& state, const Picture& p) {
  const double pixels = double(p.width) * p.height;
  state.counters["MP/s"] =
      benchmark::Counter(pixels * state.iterations() / 1e6, benchmark::Counter::kIsRate);
  state.SetLabel(p.channels == 3 ? "512x512 colour" : "256x256 grey");
}

// Holds the process on one CPU while it lives, so that a decode that starts
// a second thread takes as long as all its threads' work together: the
// figure per CPU beside the wall-clock one.
class OneCpu {
 public:
  OneCpu() {
    sched_getaffinity(0, sizeof saved_, &saved_);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &one);
        break;
      }
    sched_setaffinity(0, sizeof one, &one);
  }
  ~OneCpu() { sched_setaffinity(0, sizeof saved_, &saved_); }
  OneCpu(const OneCpu&) = delete;
  OneCpu& operator=(const OneCpu&) = delete;

 private:
  cpu_set_t saved_;
};

void HwlDecode(benchmark::State& state) {
  const Picture p = PictureFor(state);
  CallerPlanes caller(p);
  const std::vector<uint8_t> file = EncodeHwl(p, caller);
  std::unique_ptr<uint8_t[]> pixels;
  HwlHeader header{};
  for (auto _ : state) {
    HwlMemoryStream stream(file);
    if (LoadHwlImageFromStream(pixels, header, stream, true) != HwlError::None)
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(pixels.get());
  }
  Finish(state, p);
}

void HwlDecodeOneCpu(benchmark::State& state) {
  const OneCpu pinned;
  HwlDecode(state);
}

void HwlEncode(benchmark::State& state) {
  const Picture p = PictureFor(state);
  CallerPlanes caller(p);
  for (auto _ : state) benchmark::DoNotOptimize(EncodeHwl(p, caller));
  Finish(state, p);
}

void PngDecode(benchmark::State& state) {
  const Picture p = PictureFor(state);
  const std::vector<uint8_t> file = EncodePng(p);
  std::vector<uint8_t> out(size_t(p.width) * p.height * (p.channels == 3 ? 4 : 1));
  for (auto _ : state) {
    DecodePng(file, out.data(), p.channels);
    benchmark::DoNotOptimize(out.data());
  }
  Finish(state, p);
}

void PngDecodeOneCpu(benchmark::State& state) {
  const OneCpu pinned;
  PngDecode(state);
}

void PngEncode(benchmark::State& state) {
  const Picture p = PictureFor(state);
  for (auto _ : state) benchmark::DoNotOptimize(EncodePng(p));
  Finish(state, p);
}

// The decoder's output size copied once: no decoder can beat this.
void MemcpyOutput(benchmark::State& state) {
  const Picture p = PictureFor(state);
  const size_t bytes = size_t(p.width) * p.height * (p.channels == 3 ? 4 : 1);
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  Finish(state, p);
}

}  // namespace

BENCHMARK(HwlDecode)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PngDecode)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HwlDecodeOneCpu)
    ->Arg(3)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(PngDecodeOneCpu)
    ->Arg(3)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(HwlEncode)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PngEncode)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MemcpyOutput)->Arg(3)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
