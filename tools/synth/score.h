// The score of the soundtrack: a small text format that says which
// instrument plays which sixteenth-note pattern over which beats, and which
// chords the pitched instruments follow.
//
//   tempo 142              beats per minute, 1 to 1000
//   offset 88              milliseconds of silence before beat 0, at most 600000
//   length 158000          milliseconds of the rendered track, at most 600000
//   seed 7                 seed of the noise generator
//   chords 16 48 Am F C G  from beat 16 up to beat 48, one chord a bar, cycled
//   kick 16 48 x...x...x...x... 1.0 1.2
//        ^first beat (inclusive) and last beat (exclusive)
//                ^16 steps a bar: x hit, X accent, o soft, . rest
//                                 ^level  ^drive (optional, instrument-specific)
//
// Instruments: kick, clap, hat, bass, pad, arp. Lines starting with # are
// comments. Chords are the four triads of the track's key and its relatives:
// Am, C, Dm, Em, F, G.
#pragma once

#include <string>
#include <vector>

struct PatternLine {
  std::string instrument;
  double firstBeat = 0;
  double lastBeat = 0;
  std::string steps;  // 16 characters
  double level = 1;
  double drive = 1;
};

struct ChordLine {
  double firstBeat = 0;
  double lastBeat = 0;
  std::vector<std::string> chords;
};

struct Score {
  double tempo = 120;
  double offsetMs = 0;
  double lengthMs = 0;
  unsigned seed = 1;
  std::vector<ChordLine> chords;
  std::vector<PatternLine> patterns;
};

// Reads a score; on failure returns false with a message naming the line.
bool ReadScore(const std::string& text, Score& score, std::string& error);
