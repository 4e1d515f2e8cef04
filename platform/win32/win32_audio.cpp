// [SECTION] WinMM waveOut output
//
// A ring of kBuffers buffers of kBufferFrames frames is kept queued on the
// device. A thread of the device's own waits for the device to hand a buffer
// back (WHDR_DONE, signalled through an event), has the source render into it
// and queues it again. So the source is pulled at the pace the device
// consumes, and the frames it has handed over lead what is heard by up to
// the queue: kBuffers x kBufferFrames, about 93 ms at 44100 Hz. What is heard
// is the device's own play position (HeardFrames), in samples since open.
// mmsystem.h needs windows.h, which the backend's header brings.
// clang-format off
#include "platform/win32/win32_platform.h"
#include <mmsystem.h>
// clang-format on

#include <atomic>
#include <thread>
#include <vector>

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
  WaveOutDevice(HWAVEOUT device, HANDLE event, AudioSource& source)
      : device_(device),
        event_(event),
        source_(source),
        samples_(static_cast<size_t>(kBuffers) * kBufferFrames * kChannels) {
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

  // The device counts from waveOutOpen, and the thread's first buffer is the
  // first one it plays, so this is the frames heard of everything rendered.
  int64_t HeardFrames() override {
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

 private:
  int16_t* Buffer(int n) {
    return samples_.data() + static_cast<size_t>(n) * kBufferFrames * kChannels;
  }

  // Refills the buffers in the order they were queued, so the sound stays
  // in sequence even when the device hands several back at once.
  void Run() {
    int next = 0;
    while (!stop_.load(std::memory_order_acquire)) {
      while ((headers_[next].dwFlags & WHDR_DONE) && !stop_.load(std::memory_order_acquire)) {
        WAVEHDR& header = headers_[next];
        header.dwFlags &= ~WHDR_DONE;
        source_.Render(Buffer(next), kBufferFrames);
        waveOutWrite(device_, &header, sizeof header);
        next = (next + 1) % kBuffers;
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
  return std::make_unique<WaveOutDevice>(device, event, source);
}
