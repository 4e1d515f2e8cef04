// SdlPlatform's sound output. The PulseAudio server comes first, because it
// reports what is still buffered ahead of the speaker, which SDL2 cannot: the
// music clock then tells what is heard. Where no server runs (or when
// SDL_AUDIODRIVER names one of SDL's drivers) an SDL2 audio device pulls the
// samples on SDL's audio thread, and the clock counts what it took.
// SDL_AUDIODRIVER=pulseaudio is SDL's output through the server.
//
// A device pulled through a callback keeps no queue of ours that could be
// cleared, and SDL2 offers no way to drop what its driver already holds
// (about one buffer, kBufferFrames, plus whatever the driver's own output
// buffers): that still plays after a flush. The flush waits out a pull in
// progress, so every pull after it is of the new moment.
#include <SDL.h>

#include <cstdlib>

#include "platform/sdl/pulse_audio.h"
#include "platform/sdl/sdl_platform.h"

namespace {

// About 23 ms at 44100 Hz: short enough for the play position to follow the
// device closely, long enough not to starve under a busy frame loop.
constexpr Uint16 kBufferFrames = 1024;

class SdlAudioDevice final : public AudioDevice {
 public:
  SdlAudioDevice(SDL_AudioDeviceID id) : id_(id) {}

  ~SdlAudioDevice() override {
    SDL_CloseAudioDevice(id_);  // stops and joins SDL's audio thread
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void Flush() override {
    SDL_LockAudioDevice(id_);  // returns once no pull runs
    SDL_UnlockAudioDevice(id_);
  }

  static void Pull(void* userdata, Uint8* stream, int length) {
    static_cast<AudioSource*>(userdata)->Render(reinterpret_cast<int16_t*>(stream),
                                                length / static_cast<int>(2 * sizeof(int16_t)));
  }

 private:
  SDL_AudioDeviceID id_;
};

// The server unless the user named one of SDL's drivers.
bool PulseAudioWanted() {
  return std::getenv("SDL_AUDIODRIVER") == nullptr;
}

}  // namespace

std::unique_ptr<AudioDevice> SdlPlatform::OpenAudioDevice(int sampleRate, AudioSource& source) {
  if (PulseAudioWanted()) {
    if (auto device = OpenPulseAudioDevice(sampleRate, source)) return device;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  SDL_AudioSpec want{};
  want.freq = sampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kBufferFrames;
  want.callback = &SdlAudioDevice::Pull;
  want.userdata = &source;
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts if the hardware wants another format, so
  // the source always renders exactly what it was asked for.
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  auto device = std::make_unique<SdlAudioDevice>(id);
  SDL_PauseAudioDevice(id, 0);
  return device;
}
