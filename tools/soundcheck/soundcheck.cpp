// soundcheck: plays the soundtrack through the show's own spectrum code at
// 60 frames per second, without a sound device, and tells per Timeline
// segment what the beat machinery does with it: beats the background takes,
// overlay jumps, plasma scrambles and the greetings' quiet frames, judged by
// the show's own segments and levels (show/segments.h, scenes/beat_triggers.h).
// With --require it fails unless every section the music is meant to drive is
// driven.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/mp3_decode.h"
#include "engine/spectrum.h"
#include "scenes/beat_triggers.h"
#include "show/segments.h"
#include "tools/common/arguments.h"
#include "tools/common/files.h"
#include "tools/common/mp3_status.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFps = 60;
// Ten minutes at the highest MP3 bit rate is 24 MB: a bound well above any
// soundtrack, far below a machine's memory.
constexpr size_t kMaxMusicBytes = size_t{64} << 20;

// Indexed by SegmentScene.
constexpr const char* kSceneNames[] = {"opening",   "tube",    "stream", "mosaic", "flyover",
                                       "plasma",    "swarm",   "blob",   "beams",  "greetings",
                                       "greetings", "credits", "credits"};
static_assert(std::size(kSceneNames) == static_cast<size_t>(SegmentScene::Credits2) + 1);

const char* SceneName(const ShowSegment& segment) {
  return kSceneNames[static_cast<size_t>(segment.fixed)];
}

// The rise-and-fall detector the background and the overlays use.
struct Trigger {
  float above, below;
  bool armed = false;
  bool Step(float level) {
    bool taken = false;
    if (level > above && !armed) {
      armed = true;
      taken = true;
    }
    if (level < below) armed = false;
    return taken;
  }
};

struct Counts {
  int frames = 0, beats = 0, jumps = 0, scrambles = 0, quiet = 0;
  float peak5 = 0, peak21 = 0;
};

// What a file that is no MP3 is instead, where its first bytes tell.
std::string NotMp3Text(const std::vector<uint8_t>& bytes) {
  static constexpr struct {
    const char* magic;
    size_t at;
    const char* kind;
  } kKinds[] = {{"WAVE", 8, "a WAV file"},
                {"OggS", 0, "an Ogg file"},
                {"fLaC", 0, "a FLAC file"},
                {"ftyp", 4, "an MP4 file"}};
  for (const auto& kind : kKinds) {
    const size_t length = std::strlen(kind.magic);
    if (bytes.size() >= kind.at + length &&
        std::memcmp(bytes.data() + kind.at, kind.magic, length) == 0)
      return std::string(kind.kind) + ", not MP3 (soundcheck reads MP3 only)";
  }
  return tools::Mp3StatusText(Mp3Status::NotMp3);
}

const char* const kHelp =
    "usage: soundcheck [--require] MUSIC.mp3\n"
    "\n"
    "Prints, per Timeline segment, what the show's beat machinery takes from the\n"
    "music, and notes music shorter than the show (the show plays silence after\n"
    "it). '-' reads standard input.\n"
    "  --require   exit 1 unless every beat section takes beats, every overlay\n"
    "              section jumps, every plasma section scrambles and the greetings\n"
    "              have quiet frames\n"
    "  -h, --help  this text\n"
    "  --version   the version\n";

int Run(const std::vector<std::string>& words) {
  static constexpr tools::OptionSpec kOptions[] = {{"--require", 0, false}};
  const tools::Arguments arguments = tools::ParseArguments(words, kOptions);
  tools::ExpectOperands(arguments, 1, "soundcheck takes one MUSIC.mp3");
  const bool require = arguments.Has("--require");
  const char* path = arguments.operands[0].c_str();
  DecodedAudio audio;
  const std::vector<uint8_t> bytes = tools::ReadInput(path, kMaxMusicBytes, "a soundtrack");
  const Mp3Status status = DecodeMp3Bytes(bytes, kRate, audio);
  if (status == Mp3Status::NotMp3)
    throw tools::ToolError(std::string(path) + ": " + NotMp3Text(bytes));
  if (status != Mp3Status::Ok)
    throw tools::ToolError(std::string(path) + ": " + tools::Mp3StatusText(status));
  tools::Print("%s: %.3f s\n", path, static_cast<double>(audio.frames) / kRate);
  if (audio.frames * 1000 < int64_t{kShowEndMs} * kRate) {
    char note[96];
    std::snprintf(note, sizeof note,
                  ": note: the music is shorter than the show (%.3f s); silence follows it",
                  kShowEndMs / 1000.0);
    tools::Note(path + std::string(note));
  }

  SpectrumAnalyser analyser;
  std::vector<float> spectrum(kSpectrumBins);
  Trigger beat{kBeatAbove, kBeatRearmBelow}, jump{kJumpAbove, kJumpRearmBelow};
  std::vector<Counts> counts(std::size(kShowSegments));
  for (int frame = 0;; ++frame) {
    const int32_t ms = static_cast<int32_t>(static_cast<int64_t>(frame) * 1000 / kFps);
    if (ms >= kShowEndMs) break;
    const int64_t centre = static_cast<int64_t>(ms) * kRate / 1000;
    analyser.AnalyseStereo(audio.samples.data(), audio.frames, centre, spectrum.data());
    size_t s = 0;
    while (ms >= kShowSegments[s].end) ++s;
    Counts& c = counts[s];
    ++c.frames;
    const float bass = spectrum[kBassBin], ping = spectrum[kHighBin];
    c.peak5 = std::max(c.peak5, bass);
    c.peak21 = std::max(c.peak21, ping);
    // The background runs from kBeatFirstMs to kBeatLastMs, the overlays
    // whenever a scene switched them on; the detectors only count where they run.
    if (ms >= kBeatFirstMs && ms <= kBeatLastMs && beat.Step(bass)) ++c.beats;
    if (jump.Step(ping)) ++c.jumps;
    if (bass >= kPlasmaScrambleLevel) ++c.scrambles;
    if (bass < kGreetingsQuietBelow) ++c.quiet;
  }

  bool ok = true;
  tools::Print("%-6s %-6s %-10s %6s %6s %6s %9s %6s %6s %6s\n", "start", "end", "scene", "frames",
               "beats", "jumps", "scrambles", "quiet", "peak5", "peak21");
  for (size_t s = 0; s < std::size(kShowSegments); ++s) {
    const ShowSegment& segment = kShowSegments[s];
    const char* scene = SceneName(segment);
    const int32_t end = std::min(segment.end, kShowEndMs);  // what the show plays of it
    const Counts& c = counts[s];
    std::string missing;
    // Beat sections: where the background runs; overlay sections: from the
    // opening's second stage to the greetings, which switch the overlays off.
    const bool beatSection = end > kBeatFirstMs && segment.start < kBeatLastMs;
    const bool overlaySection = end > kDirtJoinsMs && segment.start < kBeatLastMs;
    if (beatSection && c.beats == 0) missing += " no-beats";
    if (overlaySection && c.jumps == 0) missing += " no-jumps";
    if (std::strcmp(scene, "plasma") == 0 && c.scrambles == 0) missing += " no-scrambles";
    if (std::strcmp(scene, "greetings") == 0 && c.quiet == 0) missing += " no-quiet";
    if (!missing.empty()) ok = false;
    tools::Print("%-6d %-6d %-10s %6d %6d %6d %9d %6d %6.2f %6.2f%s\n", segment.start, end, scene,
                 c.frames, c.beats, c.jumps, c.scrambles, c.quiet, c.peak5, c.peak21,
                 missing.c_str());
  }
  if (require && !ok) throw tools::ToolError("the music does not drive every section");
  return tools::kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  return tools::RunTool(
      {"soundcheck", kHelp,
       "the music could not be decoded (or, with --require, does not drive every section)"},
      argc, argv, Run);
}
