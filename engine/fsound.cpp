#include "engine/fsound.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/mp3_decode.h"
#include "engine/platform.h"
#include "engine/spectrum.h"

struct FSoundStream {
  DecodedAudio audio;
  int64_t startFrame = 0;  // where Stream_Play starts it
};

struct FSoundDspUnit {
  bool active = false;
};

namespace {

using Clock = std::chrono::steady_clock;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// Frames the output has taken of a stream, as of a moment: the device thread
// writes it after every pull, the main thread reads it. A sequence lock keeps
// the three values consistent without making either side wait for the other.
class PlayCursor {
 public:
  struct Snapshot {
    int64_t before;  // frames handed over before the latest pull
    int64_t pulled;  // frames of the latest pull
    int64_t timeNs;  // when it happened (steady clock)
  };

  // One writer at a time: the device thread, or the main thread while it
  // holds the voice's lock.
  void Publish(const Snapshot& snapshot) {
    const uint32_t sequence = sequence_.load(std::memory_order_relaxed);
    sequence_.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    before_.store(snapshot.before, std::memory_order_relaxed);
    pulled_.store(snapshot.pulled, std::memory_order_relaxed);
    timeNs_.store(snapshot.timeNs, std::memory_order_relaxed);
    sequence_.store(sequence + 2, std::memory_order_release);
  }

  Snapshot Read() const {
    for (;;) {
      const uint32_t first = sequence_.load(std::memory_order_acquire);
      Snapshot snapshot{before_.load(std::memory_order_relaxed),
                        pulled_.load(std::memory_order_relaxed),
                        timeNs_.load(std::memory_order_relaxed)};
      std::atomic_thread_fence(std::memory_order_acquire);
      if ((first & 1) == 0 && sequence_.load(std::memory_order_relaxed) == first) return snapshot;
    }
  }

 private:
  std::atomic<uint32_t> sequence_{0};
  std::atomic<int64_t> before_{0}, pulled_{0}, timeNs_{0};
};

// The layer's single voice: what the device pulls from. The lock guards which
// stream plays; the main thread takes it only to start and stop, so the
// device thread never waits long. The stream's samples do not change while
// it plays.
class Voice final : public AudioSource {
 public:
  void Render(int16_t* frames, int frameCount) override {
    if (frameCount <= 0) return;  // an empty request may come without a buffer
    const int64_t now = NowNs();
    std::lock_guard lock(mutex_);
    rendered_ += frameCount;
    if (!stream_) {
      std::memset(frames, 0, sizeof(int16_t) * 2 * frameCount);
      return;
    }
    // Once through, then silence while the position counts on.
    const DecodedAudio& audio = stream_->audio;
    const auto count =
        static_cast<int>(std::clamp<int64_t>(audio.frames - delivered_, 0, frameCount));
    if (count > 0) {
      std::memcpy(frames, audio.samples.data() + 2 * delivered_, sizeof(int16_t) * 2 * count);
    }
    std::memset(frames + 2 * count, 0, sizeof(int16_t) * 2 * (frameCount - count));
    cursor_.Publish({delivered_, frameCount, now});
    delivered_ += frameCount;
  }

  // Plays stream from its frame `frame` on: the next frame pulled is that
  // frame, and is heard as it. Also the jump of a playing stream.
  void Start(const FSoundStream* stream, int64_t frame) {
    std::lock_guard lock(mutex_);
    stream_ = stream;
    delivered_ = frame;
    origin_ = {rendered_, frame};
    cursor_.Publish({frame, 0, NowNs()});
  }

  void Stop() {
    std::lock_guard lock(mutex_);
    stream_ = nullptr;
  }

  // Before a device opens: its count of frames heard starts from its first
  // pull, and so must the count of frames rendered.
  void ResetDeviceCount() {
    std::lock_guard lock(mutex_);
    rendered_ = 0;
    origin_ = {};
  }

  // Frames played at the moment nowNs: the latest pull's start plus the time
  // since it, never beyond what the device has been given.
  int64_t PlayedFrames(int64_t nowNs, int rate) const {
    const PlayCursor::Snapshot snapshot = cursor_.Read();
    const int64_t elapsedNs = std::max<int64_t>(nowNs - snapshot.timeNs, 0);
    const int64_t interpolated = elapsedNs / 1000 * rate / 1000000;
    return snapshot.before + std::min(interpolated, snapshot.pulled);
  }

  // The stream's frame heard, from the frames of the device's output heard
  // (the device counts from its first pull, which may be long before the
  // stream started or jumped). Until the frame it started from is heard,
  // that frame. Main thread.
  int64_t HeardStreamFrames(int64_t deviceHeardFrames) const {
    return origin_.streamFrame + std::max<int64_t>(deviceHeardFrames - origin_.deviceFrame, 0);
  }

 private:
  std::mutex mutex_;
  const FSoundStream* stream_ = nullptr;  // owned by the layer's stream list
  int64_t delivered_ = 0;                 // device thread only, or under the lock
  int64_t rendered_ = 0;                  // frames pulled since the device opened; lock
  // The device's frame that plays the stream's frame where it last started
  // (rendered_ then); written under the lock, read by the main thread.
  struct Origin {
    int64_t deviceFrame = 0;
    int64_t streamFrame = 0;
  } origin_;
  PlayCursor cursor_;
};

struct SoundLayer {
  int output = FSOUND_OUTPUT_WINMM;
  bool initialised = false;
  int mixRate = 0;
  int channels = 0;
  int bufferMs = 800;
  int error = FSOUND_ERR_NONE;

  Voice voice;
  std::unique_ptr<AudioDevice> device;  // null on the silent output
  std::vector<std::unique_ptr<FSoundStream>> streams;
  const FSoundStream* playing = nullptr;
  int64_t silentStartNs = 0;  // when the silent output's position was silentStartFrame
  int64_t silentStartFrame = 0;
  int64_t lastPlayedFrames = 0;  // what the main thread last saw: never go back

  FSoundDspUnit fftUnit;
  std::unique_ptr<SpectrumAnalyser> analyser;
  float spectrum[kSpectrumBins] = {};
};

// Never destroyed: a device thread may still be pulling while the process
// exits through a fatal error, and must not find the samples freed.
SoundLayer& State() {
  static SoundLayer* const layer = new SoundLayer;
  return *layer;
}

bool Fail(int code) {
  State().error = code;
  return false;
}

bool Succeed() {
  State().error = FSOUND_ERR_NONE;
  return true;
}

bool IsOpen(const FSoundStream* stream) {
  const auto& streams = State().streams;
  return stream && std::any_of(streams.begin(), streams.end(),
                               [&](const auto& open) { return open.get() == stream; });
}

// Frames of the playing stream that have been heard, counting on past its
// end: what the device reports as heard when it can tell, else what it took.
int64_t PlayedFrames() {
  SoundLayer& layer = State();
  const int64_t now = NowNs();
  int64_t frames;
  if (!layer.device) {
    frames = layer.silentStartFrame +
             std::max<int64_t>(now - layer.silentStartNs, 0) / 1000 * layer.mixRate / 1000000;
  } else if (const int64_t heard = layer.device->HeardFrames(); heard >= 0) {
    frames = layer.voice.HeardStreamFrames(heard);
  } else {
    frames = layer.voice.PlayedFrames(now, layer.mixRate);
  }
  layer.lastPlayedFrames = std::max(layer.lastPlayedFrames, frames);
  return layer.lastPlayedFrames;
}

// The first frame whose time in whole milliseconds is ms: GetTime says ms
// right after a start there.
int64_t FrameAtMs(int ms, int rate) {
  return (static_cast<int64_t>(ms) * rate + 999) / 1000;
}

// Plays stream from frame on, on the device or the silent clock.
void StartAt(const FSoundStream* stream, int64_t frame) {
  SoundLayer& layer = State();
  layer.playing = stream;
  layer.lastPlayedFrames = frame;
  layer.silentStartNs = NowNs();
  layer.silentStartFrame = frame;
  layer.voice.Start(stream, frame);
}

void StopPlaying() {
  SoundLayer& layer = State();
  layer.voice.Stop();
  layer.playing = nullptr;
}

}  // namespace

bool FSOUND_SetOutput(int outputType) {
  SoundLayer& layer = State();
  if (layer.initialised) return Fail(FSOUND_ERR_BUSY);
  if (outputType != FSOUND_OUTPUT_NOSOUND && outputType != FSOUND_OUTPUT_WINMM) {
    return Fail(FSOUND_ERR_INVALID_PARAM);
  }
  layer.output = outputType;
  return Succeed();
}

bool FSOUND_SetDriver(int driver) {
  if (State().initialised) return Fail(FSOUND_ERR_BUSY);
  if (driver != 0) return Fail(FSOUND_ERR_INVALID_PARAM);
  return Succeed();
}

bool FSOUND_Init(int mixRate, int maxSoftwareChannels, unsigned /*flags*/) {
  SoundLayer& layer = State();
  if (layer.initialised) return Fail(FSOUND_ERR_BUSY);
  if (mixRate < 4000 || mixRate > 192000 || maxSoftwareChannels < 1) {
    return Fail(FSOUND_ERR_INVALID_PARAM);
  }
  if (!layer.analyser) layer.analyser = std::make_unique<SpectrumAnalyser>();
  layer.mixRate = mixRate;
  layer.channels = maxSoftwareChannels;
  if (layer.output == FSOUND_OUTPUT_WINMM) {
    layer.voice.ResetDeviceCount();
    layer.device = CurrentPlatform().OpenAudioDevice(mixRate, layer.voice);
    if (!layer.device) return Fail(FSOUND_ERR_INIT);
  }
  layer.initialised = true;
  return Succeed();
}

void FSOUND_Close() {
  SoundLayer& layer = State();
  layer.device.reset();  // joins the device thread: nothing pulls after this
  StopPlaying();
  layer.streams.clear();
  layer.fftUnit.active = false;
  layer.initialised = false;
  Succeed();
}

int FSOUND_GetError() {
  return State().error;
}

bool FSOUND_Stream_SetBufferSize(int ms) {
  if (ms <= 0) return Fail(FSOUND_ERR_INVALID_PARAM);
  State().bufferMs = ms;
  return Succeed();
}

FSoundStream* FSOUND_Stream_Open(const char* file, unsigned /*mode*/, int offset, int length) {
  SoundLayer& layer = State();
  if (!layer.initialised) return Fail(FSOUND_ERR_UNINITIALIZED), nullptr;
  if (!file || offset != 0 || length != 0) return Fail(FSOUND_ERR_INVALID_PARAM), nullptr;
  auto stream = std::make_unique<FSoundStream>();
  switch (DecodeMp3File(file, layer.mixRate, stream->audio)) {
    case Mp3Status::Ok:
      break;
    case Mp3Status::NotFound:
      return Fail(FSOUND_ERR_FILE_NOTFOUND), nullptr;
    case Mp3Status::Unreadable:
      return Fail(FSOUND_ERR_FILE_BAD), nullptr;
    case Mp3Status::NotMp3:
      return Fail(FSOUND_ERR_FILE_FORMAT), nullptr;
    case Mp3Status::OutOfMemory:
      return Fail(FSOUND_ERR_MEMORY), nullptr;
  }
  layer.streams.push_back(std::move(stream));
  Succeed();
  return layer.streams.back().get();
}

int FSOUND_Stream_Play(int channel, FSoundStream* stream) {
  SoundLayer& layer = State();
  if (!layer.initialised) return Fail(FSOUND_ERR_UNINITIALIZED), -1;
  if (!IsOpen(stream) || (channel != FSOUND_FREE && (channel < 0 || channel >= layer.channels))) {
    return Fail(FSOUND_ERR_INVALID_PARAM), -1;
  }
  if (layer.playing) return Fail(FSOUND_ERR_CHANNEL_ALLOC), -1;
  StartAt(stream, stream->startFrame);
  Succeed();
  return channel == FSOUND_FREE ? 0 : channel;
}

int FSOUND_Stream_GetTime(FSoundStream* stream) {
  SoundLayer& layer = State();
  if (!IsOpen(stream)) return Fail(FSOUND_ERR_INVALID_PARAM), 0;
  Succeed();
  if (stream != layer.playing) return 0;
  return static_cast<int>(PlayedFrames() * 1000 / layer.mixRate);
}

bool FSOUND_Stream_SetTime(FSoundStream* stream, int ms) {
  SoundLayer& layer = State();
  if (!IsOpen(stream) || ms < 0) return Fail(FSOUND_ERR_INVALID_PARAM);
  const int64_t frame = FrameAtMs(ms, layer.mixRate);
  if (stream != layer.playing) {
    stream->startFrame = frame;
    return Succeed();
  }
  // The voice first: whatever the device pulls from here on is of the new
  // moment, so the flush drops only what came before it.
  StartAt(stream, frame);
  if (layer.device) layer.device->Flush();
  return Succeed();
}

bool FSOUND_Stream_Close(FSoundStream* stream) {
  SoundLayer& layer = State();
  if (!IsOpen(stream)) return Fail(FSOUND_ERR_INVALID_PARAM);
  if (stream == layer.playing) StopPlaying();
  std::erase_if(layer.streams, [&](const auto& open) { return open.get() == stream; });
  return Succeed();
}

FSoundDspUnit* FSOUND_DSP_GetFFTUnit() {
  Succeed();
  return &State().fftUnit;
}

const DecodedAudio& FSOUND_Stream_GetSamples(const FSoundStream* stream) {
  return stream->audio;
}

bool FSOUND_DSP_SetActive(FSoundDspUnit* unit, bool active) {
  if (unit != &State().fftUnit) return Fail(FSOUND_ERR_INVALID_PARAM);
  unit->active = active;
  return Succeed();
}

const float* FSOUND_DSP_GetSpectrum() {
  SoundLayer& layer = State();
  Succeed();
  if (!layer.fftUnit.active || !layer.playing) {
    std::fill(std::begin(layer.spectrum), std::end(layer.spectrum), 0.0f);
    return layer.spectrum;
  }
  const DecodedAudio& audio = layer.playing->audio;
  layer.analyser->AnalyseStereo(audio.samples.data(), audio.frames, PlayedFrames(), layer.spectrum);
  return layer.spectrum;
}
