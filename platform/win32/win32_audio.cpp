// [SECTION] WinMM waveOut output
//
// A ring of kBuffers buffers of kBufferFrames frames is kept queued on the
// device. A thread of the device's own waits for the device to hand a buffer
// back (WHDR_DONE, signalled through an event), has the source render into it
// and queues it again. So the source is pulled at the pace the device
// consumes, and the frames it has handed over lead what is heard by up to
// the queue: kBuffers x kBufferFrames, about 93 ms at 44100 Hz.
//
// What is heard comes from the device's own play position, in samples since
// open, read by the thread whenever a buffer comes back and run on by the
// monotonic clock in between (engine/heard_position.h). Some drivers count
// the position in whole buffers (Wine's does: it steps by 1024 frames as
// each buffer returns), which read directly would put the clock up to a
// buffer behind and make it stutter; the run-on follows the steps' upper
// edge instead.
//
// A flush resets the device, which hands every queued buffer back unplayed.
// The position it reports right after says where the next frame queued will
// be heard: zero on a device that starts counting afresh, what it has
// played on one that counts on (Wine's does). The tracker is re-based so
// that this position is the frames given so far (the dropped ones count as
// heard) and forgets its answers. The thread holds the lock from reading the position to queueing
// the refills, so a reset never falls between a position and its base.
// mmsystem.h needs windows.h, which the backend's header brings.
// clang-format off
#include "platform/win32/win32_platform.h"
#include <mmsystem.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/heard_position.h"

namespace {

// Four buffers of about 23 ms: enough that a busy frame loop or the system's
// own mixing period never starves the device, few enough to keep the lead
// above short.
constexpr int kBuffers = 4;
constexpr int kBufferFrames = 1024;
constexpr int kChannels = 2;
// How long the thread sleeps at most between looks at the stop flag.
constexpr DWORD kWaitMs = 100;

class WaveOutDevice final : public AudioDevice {
 public:
  WaveOutDevice(HWAVEOUT device, HANDLE event, int sampleRate, AudioSource& source)
      : device_(device),
        event_(event),
        source_(source),
        samples_(static_cast<size_t>(kBuffers) * kBufferFrames * kChannels),
        heard_(sampleRate) {
    for (int n = 0; n < kBuffers; ++n) {
      WAVEHDR& header = headers_[n];
      header = WAVEHDR{};
      header.lpData = reinterpret_cast<LPSTR>(Buffer(n));
      header.dwBufferLength = kBufferFrames * kChannels * sizeof(int16_t);
      waveOutPrepareHeader(device_, &header, sizeof header);
      header.dwFlags |= WHDR_DONE;  // free: the thread fills it first
    }
    thread_ = std::thread([this] { Run(); });
  }

  ~WaveOutDevice() override {
    stop_.store(true, std::memory_order_release);
    SetEvent(event_);
    thread_.join();
    waveOutReset(device_);  // hands back every queued buffer at once
    for (WAVEHDR& header : headers_) waveOutUnprepareHeader(device_, &header, sizeof header);
    waveOutClose(device_);
    CloseHandle(event_);
  }

  // The device counts from waveOutOpen (or the last reset), and the thread's
  // first buffer is the first one it plays, so this is the frames heard of
  // everything rendered.
  // -1 when the device cannot tell its position: the sound layer then counts
  // what was taken.
  int64_t HeardFrames() override {
    const int64_t nowNs = MonotonicNs();
    std::lock_guard lock(mutex_);
    return positionFailed_ ? -1 : heard_.At(nowNs, given_);
  }

  void Flush() override {
    std::lock_guard lock(mutex_);
    waveOutReset(device_);
    positionAtReset_ = std::max<int64_t>(PlayPosition(), 0);
    positionBase_ = given_ - positionAtReset_;
    heard_.Forget();
  }

 private:
  static int64_t MonotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  // The device's play position in frames; -1 when it cannot tell.
  int64_t PlayPosition() {
    MMTIME time{};
    time.wType = TIME_SAMPLES;
    if (waveOutGetPosition(device_, &time, sizeof time) != MMSYSERR_NOERROR) return -1;
    switch (time.wType) {
      case TIME_SAMPLES:
        return time.u.sample;
      case TIME_BYTES:  // a driver that cannot count samples
        return time.u.cb / (kChannels * sizeof(int16_t));
      default:
        return -1;
    }
  }

  int16_t* Buffer(int n) {
    return samples_.data() + static_cast<size_t>(n) * kBufferFrames * kChannels;
  }

  // Refills the buffers in the order they were queued, so the sound stays
  // in sequence even when the device hands several back at once.
  // Every buffer back at once means the device ran dry (the first pass
  // aside, when none was queued): what follows is heard later than the
  // answers so far say.
  void Run() {
    int next = 0;
    bool first = true;
    while (!stop_.load(std::memory_order_acquire)) {
      {
        std::lock_guard lock(mutex_);
        bool allBack = true;
        for (const WAVEHDR& header : headers_) allBack = allBack && (header.dwFlags & WHDR_DONE);
        const int64_t position = PlayPosition();
        if (allBack && !first) heard_.Forget();
        positionFailed_ = position < 0;
        // A device that has not started (since open or the last reset)
        // says nothing of its pace yet.
        if (position > positionAtReset_) heard_.Answer(positionBase_ + position, MonotonicNs());
        first = false;
        while ((headers_[next].dwFlags & WHDR_DONE) && !stop_.load(std::memory_order_acquire)) {
          WAVEHDR& header = headers_[next];
          header.dwFlags &= ~WHDR_DONE;
          source_.Render(Buffer(next), kBufferFrames);
          waveOutWrite(device_, &header, sizeof header);
          given_ += kBufferFrames;
          next = (next + 1) % kBuffers;
        }
      }
      WaitForSingleObject(event_, kWaitMs);
    }
  }

  HWAVEOUT device_;
  HANDLE event_;
  AudioSource& source_;
  std::vector<int16_t> samples_;
  WAVEHDR headers_[kBuffers];
  std::atomic<bool> stop_{false};
  // Guards the device's queue and the five below: the thread refills and
  // answers, HeardFrames reads, Flush resets.
  std::mutex mutex_;
  HeardPosition heard_;
  int64_t given_ = 0;            // frames queued on the device since open
  int64_t positionAtReset_ = 0;  // the device's position right after open or reset
  int64_t positionBase_ = 0;     // the frame given at the device's position 0
  bool positionFailed_ = false;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<AudioDevice> Win32Platform::OpenAudioDevice(int sampleRate, AudioSource& source) {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = kChannels;
  format.nSamplesPerSec = static_cast<DWORD>(sampleRate);
  format.wBitsPerSample = 16;
  format.nBlockAlign = static_cast<WORD>(kChannels * sizeof(int16_t));
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;

  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!event) return nullptr;
  HWAVEOUT device = nullptr;
  if (waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(event), 0,
                  CALLBACK_EVENT) != MMSYSERR_NOERROR) {
    CloseHandle(event);
    return nullptr;
  }
  return std::make_unique<WaveOutDevice>(device, event, sampleRate, source);
}
