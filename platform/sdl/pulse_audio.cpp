#include "platform/sdl/pulse_audio.h"

#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>
#include <cstdint>

#include "engine/heard_position.h"

namespace {

// What the stream asks the server to hold ahead of the speaker. The layer
// subtracts whatever the server reports, so this only trades safety against
// starving under a busy frame loop for how soon a pull is heard.
constexpr pa_usec_t kTargetLatencyUs = 50000;
// How often the server is asked where the stream is: HeardPosition keeps a
// second's worth of answers at this pace.
constexpr pa_usec_t kTimingIntervalUs = 10000;
constexpr int kFrameBytes = 2 * sizeof(int16_t);

// The client's connection, its thread and one playback stream. Every libpulse
// call happens on the client's thread or under its lock.
class PulseAudioDevice final : public AudioDevice {
 public:
  PulseAudioDevice(int sampleRate, AudioSource& source) : rate_(sampleRate), source_(source) {}

  ~PulseAudioDevice() override {
    if (!loop_) return;
    pa_threaded_mainloop_lock(loop_);
    if (timer_) pa_threaded_mainloop_get_api(loop_)->time_free(timer_);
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
    if (started) {
      timer_ = pa_context_rttime_new(context_, pa_rtclock_now() + kTimingIntervalUs,
                                     &PulseAudioDevice::UpdateTiming, this);
    }
    pa_threaded_mainloop_unlock(loop_);
    return started && timer_;
  }

  // Each answer of the server says which frame was at the speaker when it
  // was given (what was written less what the server and the sink still
  // held); engine/heard_position.h runs the most advanced of them on.
  int64_t HeardFrames() override {
    const int64_t nowNs = MonotonicNs();
    pa_threaded_mainloop_lock(loop_);
    const int64_t heard = heard_.At(nowNs, written_.load(std::memory_order_relaxed));
    pa_threaded_mainloop_unlock(loop_);
    return heard;
  }

  // The server drops what the stream has queued. Answers to timing requests
  // sent before the flush are of the old queue: they are left out until the
  // flush is acknowledged (the server answers in order), and the answers so
  // far are forgotten, so the position holds until fresh ones come.
  void Flush() override {
    pa_threaded_mainloop_lock(loop_);
    if (pa_operation* flush = pa_stream_flush(stream_, &PulseAudioDevice::Flushed, this)) {
      pa_operation_unref(flush);
      ++flushesPending_;
      heard_.Forget();
    }
    pa_threaded_mainloop_unlock(loop_);
  }

 private:
  static void Signal(pa_context*, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulseAudioDevice*>(self)->loop_, 0);
  }
  static void SignalStream(pa_stream*, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulseAudioDevice*>(self)->loop_, 0);
  }

  static int64_t MonotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  // On the client's thread, every kTimingIntervalUs.
  static void UpdateTiming(pa_mainloop_api*, pa_time_event* timer, const struct timeval*,
                           void* self) {
    auto& device = *static_cast<PulseAudioDevice*>(self);
    if (pa_operation* update =
            pa_stream_update_timing_info(device.stream_, &PulseAudioDevice::Answered, self)) {
      pa_operation_unref(update);
    }
    pa_context_rttime_restart(device.context_, timer, pa_rtclock_now() + kTimingIntervalUs);
  }

  // On the client's thread: the sink ran out and stopped, so the frames
  // since are heard later than the earlier answers say. Start afresh.
  static void Starved(pa_stream*, void* self) {
    static_cast<PulseAudioDevice*>(self)->heard_.Forget();
  }

  // On the client's thread.
  static void Flushed(pa_stream*, int, void* self) {
    auto& device = *static_cast<PulseAudioDevice*>(self);
    --device.flushesPending_;
    device.heard_.Forget();
  }

  // On the client's thread. What the server holds is its queue (write less
  // read index) and the sink's latency; frames it dropped in a flush are no
  // longer in the queue, so they count as heard.
  static void Answered(pa_stream* stream, int success, void* self) {
    auto& device = *static_cast<PulseAudioDevice*>(self);
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    // A stream that is not playing (starting, or starved) says nothing of
    // the pace, nor does an answer from before a flush or one whose indexes
    // are out of date; they are left out.
    if (!success || !timing || !timing->playing || device.flushesPending_ > 0 ||
        timing->write_index_corrupt || timing->read_index_corrupt) {
      return;
    }
    const int64_t givenNs =
        MonotonicNs() - static_cast<int64_t>(pa_timeval_age(&timing->timestamp)) * 1000;
    const int64_t queuedFrames = (timing->write_index - timing->read_index) / kFrameBytes;
    const int64_t heldFrames = static_cast<int64_t>(timing->sink_usec) * device.rate_ / 1000000;
    device.heard_.Answer(
        device.written_.load(std::memory_order_relaxed) - queuedFrames - heldFrames, givenNs);
  }

  // On the client's thread: the server asks for bytes more.
  static void Pull(pa_stream* stream, size_t bytes, void* self) {
    auto& device = *static_cast<PulseAudioDevice*>(self);
    while (bytes >= kFrameBytes) {
      void* data = nullptr;
      size_t size = bytes;
      if (pa_stream_begin_write(stream, &data, &size) < 0 || !data) return;
      size -= size % kFrameBytes;
      if (size == 0) {
        pa_stream_cancel_write(stream);
        return;
      }
      device.source_.Render(static_cast<int16_t*>(data), static_cast<int>(size / kFrameBytes));
      if (pa_stream_write(stream, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
      device.written_.fetch_add(static_cast<int64_t>(size / kFrameBytes),
                                std::memory_order_relaxed);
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
    const pa_sample_spec format{PA_SAMPLE_S16LE, static_cast<uint32_t>(rate_), 2};
    stream_ = pa_stream_new(context_, "music", &format, nullptr);
    if (!stream_) return false;
    pa_stream_set_state_callback(stream_, &PulseAudioDevice::SignalStream, this);
    pa_stream_set_write_callback(stream_, &PulseAudioDevice::Pull, this);
    pa_stream_set_underflow_callback(stream_, &PulseAudioDevice::Starved, this);
    pa_buffer_attr attributes;
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kTargetLatencyUs, &format));
    attributes.prebuf = static_cast<uint32_t>(-1);
    attributes.minreq = static_cast<uint32_t>(-1);
    attributes.fragsize = static_cast<uint32_t>(-1);
    const auto flags = PA_STREAM_ADJUST_LATENCY;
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
  pa_time_event* timer_ = nullptr;
  std::atomic<int64_t> written_{0};  // frames handed to the server
  HeardPosition heard_{rate_};       // under the client's lock
  int flushesPending_ = 0;           // under the client's lock
};

}  // namespace

std::unique_ptr<AudioDevice> OpenPulseAudioDevice(int sampleRate, AudioSource& source) {
  auto device = std::make_unique<PulseAudioDevice>(sampleRate, source);
  if (!device->Start()) return nullptr;
  return device;
}
