/*
 * Implements FakePlatform: each call logs its event, runs the test's hook if one is set, and
 * returns the preset result. An opened audio device stores its source on the platform. Destroying
 * the device clears that source and logs "audio closed".
 */
#include "platform/fake/fake_platform.h"

#include <utility>

#include "platform/fake/recording_gl.h"

namespace {

// Holds a reference to its platform, so the FakePlatform must outlive the device.
class FakeAudioDevice final : public AudioDevice {
 public:
  explicit FakeAudioDevice(FakePlatform& owner) : owner_(owner) {}
  // Clears audioSource so a test cannot pull from the source of a device already closed.
  ~FakeAudioDevice() override {
    owner_.audioSource = nullptr;
    owner_.events.push_back("audio closed");
  }
  int64_t HeardFrames() override { return owner_.heardFrames; }
  void Flush() override {
    owner_.events.push_back("audio flush");
    if (owner_.onAudioFlush) owner_.onAudioFlush();
  }

 private:
  FakePlatform& owner_;
};

}  // namespace

int FakePlatform::ShowStartupDialog() {
  events.push_back("dialog");
  // The hook runs after the event is logged and before dialogResult is read, so it can change the
  // result.
  if (onDialog) onDialog();
  return dialogResult;
}

WindowFailure FakePlatform::OpenWindow(const WindowRequest& request) {
  events.push_back("open " + std::to_string(request.width) + "x" + std::to_string(request.height) +
                   "x" + std::to_string(request.bits) +
                   (request.fullscreen ? " fullscreen" : " windowed"));
  return windowFailure;
}

void* FakePlatform::GlProcAddress(const char* name) {
  return RecordingGl::Resolve(name);
}

PumpResult FakePlatform::PumpMessage() {
  events.push_back("pump");
  if (onPump) onPump();
  // onPump runs first, so it can set quitAsked. The exchange resets the flag, so one request
  // yields exactly one Quit.
  return std::exchange(quitAsked, false) ? PumpResult::Quit : PumpResult::Continue;
}

void FakePlatform::SwapBuffers() {
  events.push_back("swap");
  if (onSwap) onSwap();
}

void FakePlatform::CloseWindow() {
  events.push_back("close");
  if (onClose) onClose();
}

std::unique_ptr<AudioDevice> FakePlatform::OpenAudioDevice(int sampleRate, AudioSource& source) {
  events.push_back("audio " + std::to_string(sampleRate));
  // Without a sound device the event is still logged and the source is not stored.
  if (!hasSoundDevice) return nullptr;
  audioSource = &source;
  return std::make_unique<FakeAudioDevice>(*this);
}
