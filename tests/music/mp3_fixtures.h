// Small audio fixtures made on demand with sox and lame, cached in a folder
// of the build tree. Shared by the music tests and benchmarks.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace mp3_fixtures {

struct Tone {
  double hz;
  double seconds;
  int rate = 44100;
  int channels = 2;
  double amplitude = 0.99;  // peak, of full scale (a little headroom for the codec)
};

inline std::string Name(const Tone& tone) {
  return "tone_" + std::to_string(static_cast<int>(tone.hz)) + "hz_" +
         std::to_string(static_cast<int>(tone.seconds * 1000)) + "ms_" + std::to_string(tone.rate) +
         "_" + std::to_string(tone.channels) + "ch_" +
         std::to_string(static_cast<int>(tone.amplitude * 100));
}

// Writes a WAV of exactly seconds * rate frames and encodes it; returns the
// MP3's path, or "" when sox or lame failed. Test processes may run at the
// same time: each writes under its own name and renames into place. sox runs
// repeatable (-R seeds its dither), so every process makes the same bytes: a
// test that opens the file twice reads the same samples even when another
// process renamed its copy over it in between.
inline std::string ToneMp3(const std::filesystem::path& folder, const Tone& tone) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path mp3 = folder / (Name(tone) + ".mp3");
  if (std::filesystem::exists(mp3)) return mp3.string();
  const std::string own = (folder / (Name(tone) + "." + std::to_string(getpid()))).string();
  const std::string command = "sox -R -n -r " + std::to_string(tone.rate) + " -c " +
                              std::to_string(tone.channels) + " -b 16 '" + own + ".wav' synth " +
                              std::to_string(tone.seconds) + " sine " + std::to_string(tone.hz) +
                              " gain -n vol " + std::to_string(tone.amplitude) +
                              " && lame --quiet -b 192 '" + own + ".wav' '" + own + ".mp3'";
  const bool made = std::system(command.c_str()) == 0;
  std::filesystem::remove(own + ".wav");
  if (!made) return "";
  std::filesystem::rename(own + ".mp3", mp3);
  return mp3.string();
}

// Two tones one after the other, firstHz then secondHz, each for seconds;
// stereo at 44100 Hz. "" when sox or lame failed.
inline std::string TwoTonesMp3(const std::filesystem::path& folder, double firstHz, double secondHz,
                               double seconds) {
  std::filesystem::create_directories(folder);
  const std::string name = "tones_" + std::to_string(static_cast<int>(firstHz)) + "_" +
                           std::to_string(static_cast<int>(secondHz)) + "hz_" +
                           std::to_string(static_cast<int>(seconds * 1000)) + "ms";
  const std::filesystem::path mp3 = folder / (name + ".mp3");
  if (std::filesystem::exists(mp3)) return mp3.string();
  const std::string own = (folder / (name + "." + std::to_string(getpid()))).string();
  auto synth = [&](double hz, const std::string& wav) {
    return "sox -R -n -r 44100 -c 2 -b 16 '" + wav + "' synth " + std::to_string(seconds) +
           " sine " + std::to_string(hz) + " gain -n vol 0.99";
  };
  const std::string command = synth(firstHz, own + ".1.wav") + " && " +
                              synth(secondHz, own + ".2.wav") + " && sox -R '" + own + ".1.wav' '" +
                              own + ".2.wav' '" + own + ".wav' && lame --quiet -b 192 '" + own +
                              ".wav' '" + own + ".mp3'";
  const bool made = std::system(command.c_str()) == 0;
  for (const char* part : {".1.wav", ".2.wav", ".wav"}) std::filesystem::remove(own + part);
  if (!made) return "";
  std::filesystem::rename(own + ".mp3", mp3);
  return mp3.string();
}

// A file with the given bytes (for inputs that are not MP3).
inline std::string BytesFile(const std::filesystem::path& folder, const std::string& name,
                             const std::string& bytes) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

}  // namespace mp3_fixtures
