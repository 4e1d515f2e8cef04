#include "tools/synth/score.h"

#include <cstdio>
#include <set>
#include <sstream>

namespace {

// The rendered track is held in memory, about 12 bytes a sample frame: ten
// minutes take some 320 MB, four times the show's length.
constexpr double kMaxLengthMs = 600000;
// Far beyond any track; keeps the step numbers of a pattern inside int.
constexpr double kMaxBeat = 100000;
// Beats per minute: with the beat range and the offset bounded too, every
// note's time in samples is a finite whole number.
constexpr double kMinTempo = 1;
constexpr double kMaxTempo = 1000;

bool ValidBeats(double first, double last) {
  return last > first && first >= -kMaxBeat && last <= kMaxBeat;
}

const std::set<std::string> kInstruments = {"kick", "clap", "hat", "bass", "pad", "arp"};
const std::set<std::string> kChords = {"Am", "C", "Dm", "Em", "F", "G"};

bool ValidSteps(const std::string& steps) {
  return steps.size() == 16 && steps.find_first_not_of(".xXo") == std::string::npos;
}

}  // namespace

bool ReadScore(const std::string& text, Score& score, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string keyword;
    if (!(words >> keyword)) continue;
    bool ok = true;
    // A number that reads but lies outside [low, high], said as such.
    const auto outside = [&](double value, double low, double high, const char* unit) {
      if (value >= low && value <= high) return false;
      char text[160];
      std::snprintf(text, sizeof text, "line %d: %s %g is outside %g to %g %s", number,
                    keyword.c_str(), value, low, high, unit);
      error = text;
      return true;
    };
    if (keyword == "tempo") {
      ok = static_cast<bool>(words >> score.tempo);
      if (ok && outside(score.tempo, kMinTempo, kMaxTempo, "beats per minute")) return false;
    } else if (keyword == "offset") {
      ok = static_cast<bool>(words >> score.offsetMs);
      if (ok && outside(score.offsetMs, 0, kMaxLengthMs, "ms")) return false;
    } else if (keyword == "length") {
      ok = static_cast<bool>(words >> score.lengthMs) && score.lengthMs > 0;
      if (ok && score.lengthMs > kMaxLengthMs) {
        error = "line " + std::to_string(number) + ": length " +
                std::to_string(static_cast<long long>(score.lengthMs)) +
                " ms is too long (at most " + std::to_string(int(kMaxLengthMs)) + " ms)";
        return false;
      }
    } else if (keyword == "seed") {
      ok = static_cast<bool>(words >> score.seed);
    } else if (keyword == "chords") {
      ChordLine chords;
      ok = static_cast<bool>(words >> chords.firstBeat >> chords.lastBeat);
      for (std::string chord; ok && words >> chord;) {
        ok = kChords.count(chord) > 0;
        chords.chords.push_back(chord);
      }
      ok = ok && !chords.chords.empty() && ValidBeats(chords.firstBeat, chords.lastBeat);
      if (ok) score.chords.push_back(chords);
    } else if (kInstruments.count(keyword)) {
      PatternLine pattern;
      pattern.instrument = keyword;
      ok = static_cast<bool>(words >> pattern.firstBeat >> pattern.lastBeat >> pattern.steps >>
                             pattern.level) &&
           ValidSteps(pattern.steps) && ValidBeats(pattern.firstBeat, pattern.lastBeat);
      if (ok && !(words >> pattern.drive)) pattern.drive = 1;
      if (ok) score.patterns.push_back(pattern);
    } else {
      ok = false;
    }
    if (!ok) {
      error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
      return false;
    }
  }
  if (score.lengthMs <= 0) {
    error = "the score has no length";
    return false;
  }
  return true;
}
