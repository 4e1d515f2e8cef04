#include "platform/sdl/pulse_audio.h"

#include <pulse/pulseaudio.h>

#include <cstdint>

namespace {

// What the stream asks the server to hold ahead of the speaker. The layer
// subtracts whatever the server reports, so this only trades safety against
// starving under a busy frame loop for how soon a pull is heard.
constexpr pa_usec_t kTargetLatencyUs = 50000;
constexpr int kFrameBytes = 2 * sizeof(int16_t);

// The client's connection, its thread and one playback stream. Every libpulse
// call happens on the client's thread or under its lock.
class PulseAudioDevice final : public AudioDevice {
 public:
  PulseAudioDevice(int sampleRate, AudioSource& source) : rate_(sampleRate), source_(source) {}

  ~PulseAudioDevice() override {
    if (!loop_) return;
    pa_threaded_mainloop_lock(loop_);
    if (stream_) {
      pa_stream_set_write_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    if (context_) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);  // joins the client's thread
    pa_threaded_mainloop_free(loop_);
  }

  // Connects and starts the stream; false leaves the object safe to destroy.
  bool Start() {
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) return false;
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Quillhaven");
    if (!context_) return false;
    pa_context_set_state_callback(context_, &PulseAudioDevice::Signal, this);
    // No autospawn: a machine without a running server falls back to SDL.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    if (pa_threaded_mainloop_start(loop_) < 0) return false;

    pa_threaded_mainloop_lock(loop_);
    const bool started = WaitForContext() && ConnectStream() && WaitForStream();
    pa_threaded_mainloop_unlock(loop_);
    return started;
  }

  int64_t HeardFrames() override {
    pa_usec_t heardUs = 0;
    pa_threaded_mainloop_lock(loop_);
    const bool known = pa_stream_get_time(stream_, &heardUs) == 0;
    pa_threaded_mainloop_unlock(loop_);
    // No timing update has come yet: nothing is known to be heard.
    if (!known) return 0;
    return static_cast<int64_t>(heardUs) * rate_ / 1000000;
  }

 private:
  static void Signal(pa_context*, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulseAudioDevice*>(self)->loop_, 0);
  }
  static void SignalStream(pa_stream*, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulseAudioDevice*>(self)->loop_, 0);
  }

  // On the client's thread: the server asks for bytes more.
  static void Pull(pa_stream* stream, size_t bytes, void* self) {
    AudioSource& source = static_cast<PulseAudioDevice*>(self)->source_;
    while (bytes >= kFrameBytes) {
      void* data = nullptr;
      size_t size = bytes;
      if (pa_stream_begin_write(stream, &data, &size) < 0 || !data) return;
      size -= size % kFrameBytes;
      if (size == 0) {
        pa_stream_cancel_write(stream);
        return;
      }
      source.Render(static_cast<int16_t*>(data), static_cast<int>(size / kFrameBytes));
      if (pa_stream_write(stream, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
      bytes -= size;
    }
  }

  // Under the lock.
  bool WaitForContext() {
    for (;;) {
      const pa_context_state_t state = pa_context_get_state(context_);
      if (state == PA_CONTEXT_READY) return true;
      if (!PA_CONTEXT_IS_GOOD(state)) return false;
      pa_threaded_mainloop_wait(loop_);
    }
  }

  bool ConnectStream() {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<uint32_t>(rate_), 2};
    stream_ = pa_stream_new(context_, "music", &spec, nullptr);
    if (!stream_) return false;
    pa_stream_set_state_callback(stream_, &PulseAudioDevice::SignalStream, this);
    pa_stream_set_write_callback(stream_, &PulseAudioDevice::Pull, this);
    pa_buffer_attr attributes;
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kTargetLatencyUs, &spec));
    attributes.prebuf = static_cast<uint32_t>(-1);
    attributes.minreq = static_cast<uint32_t>(-1);
    attributes.fragsize = static_cast<uint32_t>(-1);
    // The server's timing, interpolated by the client between updates, is
    // what HeardFrames reads.
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
    return pa_stream_connect_playback(stream_, nullptr, &attributes, flags, nullptr, nullptr) == 0;
  }

  bool WaitForStream() {
    for (;;) {
      const pa_stream_state_t state = pa_stream_get_state(stream_);
      if (state == PA_STREAM_READY) return true;
      if (!PA_STREAM_IS_GOOD(state)) return false;
      pa_threaded_mainloop_wait(loop_);
    }
  }

  const int rate_;
  AudioSource& source_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
};

}  // namespace

std::unique_ptr<AudioDevice> OpenPulseAudioDevice(int sampleRate, AudioSource& source) {
  auto device = std::make_unique<PulseAudioDevice>(sampleRate, source);
  if (!device->Start()) return nullptr;
  return device;
}
