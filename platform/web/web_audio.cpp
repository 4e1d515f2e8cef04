// The sound device of the page: Web Audio. The page's script pulls chunks of
// the sound layer's output through WebAudioPull on a timer of its own and
// queues each as a buffer at the end of the last, a little ahead of what is
// playing; it tells the frames heard from the context's output timestamp,
// so the layer's position is what the listener hears.
//
// A flush (a jump in the music) has the page stop every queued buffer that
// has not finished and queue afresh from now, counting the stopped frames
// as heard (Module.page.audioFlush).
#include <emscripten.h>

#include <vector>

#include "platform/web/web_platform.h"

namespace {

// clang-format off
EM_JS(int, PageAudioRate, (), {
  return Module.page.audioRate();
});
EM_JS(void, PageAudioStart, (void* device, int chunkFrames), {
  Module.page.audioStart(device, chunkFrames);
});
EM_JS(void, PageAudioStop, (), {
  Module.page.audioStop();
});
EM_JS(void, PageAudioFlush, (), {
  Module.page.audioFlush();
});
EM_JS(double, PageAudioHeardFrames, (), {
  return Module.page.audioHeardFrames();
});
// clang-format on

// Frames per pull: 2048 at 44100 Hz is 46 ms, small beside the page's lead.
constexpr int kChunkFrames = 2048;

class WebAudioDevice final : public AudioDevice {
 public:
  explicit WebAudioDevice(AudioSource& source)
      : source_(source), chunk_(static_cast<size_t>(kChunkFrames) * 2) {
    PageAudioStart(this, kChunkFrames);
  }
  ~WebAudioDevice() override { PageAudioStop(); }

  int64_t HeardFrames() override { return static_cast<int64_t>(PageAudioHeardFrames()); }
  void Flush() override { PageAudioFlush(); }

  // Called by the page between the show's frames (one thread: never while a
  // frame runs).
  const int16_t* Pull() {
    source_.Render(chunk_.data(), kChunkFrames);
    return chunk_.data();
  }

 private:
  AudioSource& source_;
  std::vector<int16_t> chunk_;  // interleaved stereo; read by the page right after Pull
};

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const int16_t* WebAudioPull(void* device) {
  return static_cast<WebAudioDevice*>(device)->Pull();
}

std::unique_ptr<AudioDevice> WebPlatform::OpenAudioDevice(int sampleRate, AudioSource& source) {
  // No context (music was off at "Go!", or the browser refused one) or one at
  // another rate: no device, as when a system has no sound card.
  if (PageAudioRate() != sampleRate) return nullptr;
  return std::make_unique<WebAudioDevice>(source);
}
