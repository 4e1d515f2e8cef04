// synth: renders the soundtrack's score (tools/synth/score.h) to a 44.1 kHz
// 16-bit stereo WAV file. Every instrument is a few lines of oscillator and
// envelope; the noise comes from a seeded generator, so a score always
// renders to the same bytes.
//
// The instruments are voiced for the show's spectrum analysis (1024-point
// FFT at 44.1 kHz, bins 43.07 Hz apart): the kick's body sits on bin 5
// (215 Hz), the clap's ping on bin 21 (904 Hz), the hats around bins
// 203-205 (8.7-8.8 kHz), the pad moves around bin 10 (430 Hz); bass and arp
// keep out of those bins so that the beats stand out between them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tools/common/arguments.h"
#include "tools/common/files.h"
#include "tools/synth/score.h"

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kBinHz = 44100.0 / 1024.0;
// The work a score may ask for: notes of some 100 minutes in all, which
// render in well under a minute. The soundtrack's score asks for 27 million
// frames (10 minutes of notes), a ten-minute track as dense 104 million.
constexpr uint64_t kMaxNoteFrames = uint64_t{1} << 28;
// The largest score text read.
constexpr size_t kMaxScoreBytes = size_t{1} << 20;

struct Stereo {
  std::vector<float> left, right;
  explicit Stereo(size_t frames) : left(frames), right(frames) {}
  size_t size() const { return left.size(); }
  void Add(size_t i, double l, double r) {
    if (i < left.size()) {
      left[i] += static_cast<float>(l);
      right[i] += static_cast<float>(r);
    }
  }
};

// Linear congruential noise: reproducible on every platform.
class Noise {
 public:
  explicit Noise(unsigned seed) : state_(seed) {}
  double Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
  }

 private:
  uint32_t state_;
};

// Two-pole resonant band-pass (constant peak gain).
class BandPass {
 public:
  BandPass(double hz, double q) {
    const double w = 2 * kPi * hz / kRate, alpha = std::sin(w) / (2 * q);
    const double a0 = 1 + alpha;
    b0_ = alpha / a0;
    a1_ = -2 * std::cos(w) / a0;
    a2_ = (1 - alpha) / a0;
  }
  double Step(double x) {
    const double y = b0_ * x - b0_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double b0_, a1_, a2_, x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

double NoteHz(int midi) {
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Triad notes as MIDI numbers in octave 4 (root first).
const std::map<std::string, std::vector<int>> kTriads = {
    {"Am", {69, 72, 76}}, {"C", {60, 64, 67}}, {"Dm", {62, 65, 69}},
    {"Em", {64, 67, 71}}, {"F", {65, 69, 72}}, {"G", {67, 71, 74}},
};

struct Hit {
  double seconds;
  double velocity;
  int step;  // sixteenth index since beat 0
};

class Renderer {
 public:
  Renderer(const Score& score)
      : score_(score),
        beatSeconds_(60.0 / score.tempo),
        mix_(static_cast<size_t>(score.lengthMs / 1000.0 * kRate)),
        duck_(mix_.size(), 1.0f),
        noise_(score.seed) {}

  Stereo Render() {
    // Kicks first: they write the side-chain that ducks everything but the
    // beat elements, so the kick's body reaches full scale unclipped.
    for (const PatternLine& line : score_.patterns) {
      if (line.instrument == "kick") ForHits(line, [&](const Hit& hit) { Kick(hit, line); });
    }
    for (const PatternLine& line : score_.patterns) {
      const auto& name = line.instrument;
      ForHits(line, [&](const Hit& hit) {
        if (name == "clap") Clap(hit, line);
        if (name == "hat") Hat(hit, line);
        if (name == "bass") Bass(hit, line);
        if (name == "pad") Pad(hit, line);
        if (name == "arp") Arp(hit, line);
      });
    }
    return std::move(mix_);
  }

  // The sample frames Render will compute, counted before it starts: every
  // hit of every line for its whole note, chord or not, in the track or not.
  uint64_t NoteFrames() const {
    uint64_t frames = 0;
    for (const PatternLine& line : score_.patterns) {
      const auto [first, last] = Steps(line);
      uint64_t hits = 0;
      for (int k = 0; k < 16; ++k)
        if (line.steps[static_cast<size_t>(k)] != '.')
          hits += static_cast<uint64_t>(CeilDiv16(last - k) - CeilDiv16(first - k));
      frames += hits * Frame(NoteSeconds(line.instrument));
    }
    return frames;
  }

 private:
  // The sixteenths a line plays, first to last - 1.
  static std::pair<int, int> Steps(const PatternLine& line) {
    return {static_cast<int>(std::ceil(line.firstBeat * 4)),
            static_cast<int>(std::ceil(line.lastBeat * 4))};
  }

  static int CeilDiv16(int n) { return n >= 0 ? (n + 15) / 16 : -(-n / 16); }

  template <typename Play>
  void ForHits(const PatternLine& line, Play play) {
    const auto [first, last] = Steps(line);
    for (int step = first; step < last; ++step) {
      const char c = line.steps[static_cast<size_t>(((step % 16) + 16) % 16)];
      if (c == '.') continue;
      const double velocity = c == 'X' ? 1.25 : c == 'o' ? 0.6 : 1.0;
      play(Hit{score_.offsetMs / 1000.0 + step * beatSeconds_ / 4, velocity, step});
    }
  }

  // How long one note of the instrument sounds; every hit is rendered for
  // this long, inside the track or not.
  double NoteSeconds(const std::string& instrument) const {
    if (instrument == "kick") return 0.32;
    if (instrument == "clap") return 0.2;
    if (instrument == "hat") return 0.09;
    if (instrument == "bass") return beatSeconds_ * 0.48;
    if (instrument == "pad") return beatSeconds_ * 4 + 0.4;
    return 0.22;  // arp
  }

  size_t Frame(double seconds) const { return static_cast<size_t>(std::llround(seconds * kRate)); }

  const std::vector<int>& ChordAt(double seconds) const {
    static const std::vector<int> kNone;
    const double beat = (seconds - score_.offsetMs / 1000.0) / beatSeconds_ + 1e-6;
    for (const ChordLine& line : score_.chords) {
      if (beat >= line.firstBeat && beat < line.lastBeat) {
        const int bar = static_cast<int>((beat - line.firstBeat) / 4);
        return kTriads.at(line.chords[static_cast<size_t>(bar) % line.chords.size()]);
      }
    }
    return kNone;
  }

  // The kick's body is a sine gliding down onto 5 x 43.07 Hz; drive above 1
  // clips it towards a square, whose fundamental is stronger.
  void Kick(const Hit& hit, const PatternLine& line) {
    const double body = 5 * kBinHz;
    const size_t start = Frame(hit.seconds), length = Frame(NoteSeconds("kick"));
    double phase = 0;
    for (size_t i = 0; i < length; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double hz = body + 420 * std::exp(-t / 0.006);
      phase += 2 * kPi * hz / kRate;
      const double envelope = t < 0.07 ? 1.0 : std::exp(-(t - 0.07) / 0.03);
      const double attack = std::min(1.0, t / 0.0015);
      double value = std::sin(phase) * envelope * attack * line.drive * hit.velocity;
      value = std::clamp(value, -0.97, 0.97) * line.level;
      mix_.Add(start + i, value, value);
      if (start + i < duck_.size()) {
        duck_[start + i] = std::min(duck_[start + i], static_cast<float>(1 - 0.9 * envelope));
      }
    }
  }

  // A ping on bin 21 with a short noise burst: the beat the overlays follow.
  void Clap(const Hit& hit, const PatternLine& line) {
    const size_t start = Frame(hit.seconds), length = Frame(NoteSeconds("clap"));
    BandPass tone(1600, 1.2);
    for (size_t i = 0; i < length; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double ping = std::sin(2 * kPi * 21 * kBinHz * t) * std::exp(-t / 0.025);
      const double burst = tone.Step(noise_.Next()) * std::exp(-t / 0.012) * 0.5;
      const double value = (ping * 0.6 + burst) * line.level * hit.velocity;
      mix_.Add(start + i, value * 0.95, value);
    }
  }

  // Hats: noise through a narrow band around 8.78 kHz plus its ring.
  void Hat(const Hit& hit, const PatternLine& line) {
    const size_t start = Frame(hit.seconds), length = Frame(NoteSeconds("hat"));
    BandPass band(8780, 6);
    const double pan = (hit.step % 2) ? 0.75 : 1.0;
    for (size_t i = 0; i < length; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double ring = std::sin(2 * kPi * 8785 * t) * 0.25;
      const double value = (band.Step(noise_.Next()) * 1.6 + ring) * std::exp(-t / 0.018) *
                           line.level * hit.velocity;
      mix_.Add(start + i, value * pan, value * (1.75 - pan));
    }
  }

  // Sine bass two octaves below the chord's root: below bin 3 with its octave.
  void Bass(const Hit& hit, const PatternLine& line) {
    const auto& chord = ChordAt(hit.seconds);
    if (chord.empty()) return;
    const double hz = NoteHz(chord[0] - 24 - (chord[0] >= 67 ? 12 : 0));
    const size_t start = Frame(hit.seconds), length = Frame(NoteSeconds("bass"));
    for (size_t i = 0; i < length; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double envelope = std::min(1.0, t / 0.004) * std::exp(-t / 0.35) *
                              std::min(1.0, (static_cast<double>(length - i) / kRate) / 0.01);
      const double value = (std::sin(2 * kPi * hz * t) + 0.25 * std::sin(4 * kPi * hz * t)) *
                           envelope * line.level * hit.velocity;
      const double duck = start + i < duck_.size() ? duck_[start + i] : 1.0;
      mix_.Add(start + i, value * duck, value * duck);
    }
  }

  // A bar-long chord of detuned sine pairs with a slow swell: the held
  // harmony, moving through the bins around 430 Hz as the chords change.
  void Pad(const Hit& hit, const PatternLine& line) {
    const auto& chord = ChordAt(hit.seconds);
    if (chord.empty()) return;
    const double seconds = beatSeconds_ * 4;
    const size_t start = Frame(hit.seconds), length = Frame(NoteSeconds("pad"));
    for (size_t i = 0; i < length; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double envelope = std::min(1.0, t / 0.35) *
                              (t < seconds ? 1.0 : std::exp(-(t - seconds) / 0.12)) *
                              (0.8 + 0.2 * std::sin(2 * kPi * 0.5 * t));
      double left = 0, right = 0;
      for (int note : chord) {
        const double hz = NoteHz(note);
        left += std::sin(2 * kPi * hz * 0.998 * t);
        right += std::sin(2 * kPi * hz * 1.002 * t);
      }
      const double duck = start + i < duck_.size() ? duck_[start + i] : 1.0;
      const double gain = envelope * line.level * hit.velocity * duck / 3;
      mix_.Add(start + i, left * gain, right * gain);
    }
  }

  // Plucked sines climbing through the chord over two octaves.
  void Arp(const Hit& hit, const PatternLine& line) {
    const auto& chord = ChordAt(hit.seconds);
    if (chord.empty()) return;
    const int index = hit.step % 6;
    const int note = chord[static_cast<size_t>(index % 3)] + (index >= 3 ? 12 : 0);
    const double hz = NoteHz(note);
    const size_t start = Frame(hit.seconds), length = Frame(NoteSeconds("arp"));
    const double pan = 0.5 + 0.4 * std::sin(hit.step * 0.7);
    for (size_t i = 0; i < length; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double value = std::sin(2 * kPi * hz * t) * std::min(1.0, t / 0.002) *
                           std::exp(-t / 0.07) * line.level * hit.velocity;
      const double duck = start + i < duck_.size() ? duck_[start + i] : 1.0;
      mix_.Add(start + i, value * duck * (1.2 - pan), value * duck * (0.2 + pan));
    }
  }

  const Score& score_;
  double beatSeconds_;
  Stereo mix_;
  std::vector<float> duck_;
  Noise noise_;
};

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xff));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xffff));
  Put16(out, static_cast<uint16_t>(v >> 16));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  out.insert(out.end(), tag, tag + 4);
}

std::vector<uint8_t> EncodeWav(const Stereo& mix) {
  const uint32_t bytes = static_cast<uint32_t>(mix.size() * 4);
  std::vector<uint8_t> out;
  out.reserve(44 + bytes);
  PutTag(out, "RIFF");
  Put32(out, 36 + bytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);
  Put16(out, 2);
  Put32(out, kRate);
  Put32(out, kRate * 4);
  Put16(out, 4);
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, bytes);
  auto sample = [](float v) {
    return static_cast<uint16_t>(
        static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767)));
  };
  for (size_t i = 0; i < mix.size(); ++i) {
    Put16(out, sample(mix.left[i]));
    Put16(out, sample(mix.right[i]));
  }
  return out;
}

const char* const kHelp =
    "usage: synth SCORE OUT.wav\n"
    "\n"
    "Renders a score (format at the top of tools/synth/score.h) to a 44.1 kHz\n"
    "16-bit stereo WAV file, at most ten minutes long. '-' as SCORE reads standard\n"
    "input, as OUT writes the WAV to standard output. An existing OUT is replaced\n"
    "only once the new file is complete; it may not be SCORE. A score whose notes\n"
    "would take more than 2^28 sample frames to render (some 100 minutes of\n"
    "notes in all) is refused before any is.\n"
    "\n"
    "  -h, --help  this text\n"
    "  --version   the version\n";

int Run(const std::vector<std::string>& words) {
  const tools::Arguments arguments = tools::ParseArguments(words, {});
  tools::ExpectOperands(arguments, 2, "synth takes SCORE and OUT.wav");
  const std::string& in = arguments.operands[0];
  const std::string& out = arguments.operands[1];
  tools::RequireExtension(out, {"wav"});
  tools::RefuseSameFile(in, out);
  const std::vector<uint8_t> text = tools::ReadInput(in, kMaxScoreBytes, "a score");
  Score score;
  std::string error;
  if (!ReadScore(std::string(text.begin(), text.end()), score, error))
    throw tools::ToolError(in + ": " + error);
  Renderer renderer(score);
  if (const uint64_t frames = renderer.NoteFrames(); frames > kMaxNoteFrames) {
    throw tools::ToolError(in + ": its notes take " + std::to_string(frames) +
                           " sample frames to render, more than " + std::to_string(kMaxNoteFrames) +
                           " (a tempo or a beat range far beyond the track?)");
  }
  tools::WriteOutput(out, EncodeWav(renderer.Render()));
  return tools::kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  return tools::RunTool({"synth", kHelp, "the score could not be read or the WAV written"}, argc,
                        argv, Run);
}
