// [SECTION] MP3 decoding through the system's ACM MPEG Layer-3 codec
//
// The Windows build's DecodeMp3File (engine/mp3_decode.h); the Linux build
// uses libmpg123 instead. The contract is the same, to the sample: both cut
// the encoder delay and padding that the file's info tag gives.
//
// What this file does itself, because the codec only turns frames into PCM:
//   - finds the first MPEG audio frame (after an ID3v2 tag, checking that a
//     second frame follows so that stray sync bits are not taken for one);
//   - recognises the info frame ("Xing" / "Info") that carries no audio and
//     keeps it away from the codec, reading the LAME extension's encoder
//     delay and padding from it;
//   - feeds the codec the frames and then asks it for everything it still
//     holds (ACM_STREAMCONVERTF_END) until it returns nothing more;
//   - skips delay + kDecoderDelay frames at the start and keeps exactly
//     frames x samples-per-frame - delay - padding;
//   - converts to the wanted rate through the system's PCM converter when
//     the file has another one, and doubles a mono file to both channels.
//
// Limits: the whole file is read and decoded in memory; free-format
// bitrates and MPEG layers I and II are not MP3 here.
// mmreg.h and msacm.h need windows.h first.
// clang-format off
#include <windows.h>
#include <mmreg.h>
#include <msacm.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "engine/mp3_decode.h"

namespace {

// Every MP3 decoder's synthesis filter bank delays its output by 529
// samples; the delay in the info tag counts only the encoder's part.
constexpr int64_t kDecoderDelay = 529;
// Bytes handed to the codec per conversion call.
constexpr DWORD kChunkBytes = 64 * 1024;
// A codec that still answers after this many END calls is not finishing.
constexpr int kMaxFlushCalls = 64;

// [SECTION] frame headers

struct FrameHeader {
  bool mpeg1 = false;
  bool mono = false;
  int bitrateKbps = 0;
  int rate = 0;
  int bytes = 0;            // whole frame, header included
  int samplesPerFrame = 0;  // per channel
};

// Layer III only; false for anything else or a reserved field.
bool ParseHeader(const unsigned char* p, size_t left, FrameHeader& header) {
  if (left < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  const int version = (p[1] >> 3) & 3;  // 0 MPEG 2.5, 2 MPEG 2, 3 MPEG 1
  const int layer = (p[1] >> 1) & 3;    // 1 is layer III
  const int bitrateIndex = p[2] >> 4;
  const int rateIndex = (p[2] >> 2) & 3;
  if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
    return false;
  }
  static constexpr int kMpeg1Kbps[15] = {0,   32,  40,  48,  56,  64,  80, 96,
                                         112, 128, 160, 192, 224, 256, 320};
  static constexpr int kMpeg2Kbps[15] = {0,  8,  16, 24,  32,  40,  48, 56,
                                         64, 80, 96, 112, 128, 144, 160};
  static constexpr int kMpeg1Rates[3] = {44100, 48000, 32000};
  header.mpeg1 = version == 3;
  header.bitrateKbps = header.mpeg1 ? kMpeg1Kbps[bitrateIndex] : kMpeg2Kbps[bitrateIndex];
  header.rate = kMpeg1Rates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
  header.mono = (p[3] >> 6) == 3;
  const int padding = (p[2] >> 1) & 1;
  header.samplesPerFrame = header.mpeg1 ? 1152 : 576;
  header.bytes = (header.mpeg1 ? 144 : 72) * header.bitrateKbps * 1000 / header.rate + padding;
  return true;
}

bool SameStream(const FrameHeader& a, const FrameHeader& b) {
  return a.mpeg1 == b.mpeg1 && a.rate == b.rate;
}

// Length of an ID3v2 tag at the start, 0 when there is none.
size_t Id3v2Length(const unsigned char* p, size_t size) {
  if (size < 10 || std::memcmp(p, "ID3", 3) != 0) return 0;
  for (int k = 6; k < 10; ++k) {
    if (p[k] & 0x80) return 0;  // sizes are 7 bits a byte
  }
  const size_t body = (size_t(p[6]) << 21) | (size_t(p[7]) << 14) | (size_t(p[8]) << 7) | p[9];
  const size_t footer = (p[5] & 0x10) ? 10 : 0;
  return std::min(size, 10 + body + footer);
}

// Offset of the first frame that is followed by another of the same stream
// (or ends the data exactly), or size when there is none.
size_t FindFirstFrame(const unsigned char* p, size_t begin, size_t size, FrameHeader& header) {
  for (size_t at = begin; at + 4 <= size; ++at) {
    if (!ParseHeader(p + at, size - at, header)) continue;
    const size_t next = at + header.bytes;
    FrameHeader following;
    if (next == size ||
        (ParseHeader(p + next, size - next, following) && SameStream(header, following))) {
      return at;
    }
  }
  return size;
}

struct InfoTag {
  bool present = false;
  bool hasGapless = false;
  int64_t delay = 0;    // encoder delay, samples per channel
  int64_t padding = 0;  // encoder padding at the end
};

uint32_t BigEndian32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The info frame: "Xing" or "Info" right after the side information, its
// optional fields as its flags say, then the LAME extension whose bytes 21..23
// hold the 12-bit delay and the 12-bit padding.
InfoTag ReadInfoTag(const unsigned char* frame, const FrameHeader& header) {
  InfoTag tag;
  const size_t sideInfo = header.mpeg1 ? (header.mono ? 17 : 32) : (header.mono ? 9 : 17);
  const size_t at = 4 + sideInfo;
  const size_t end = static_cast<size_t>(header.bytes);
  if (at + 8 > end) return tag;
  const unsigned char* p = frame + at;
  if (std::memcmp(p, "Xing", 4) != 0 && std::memcmp(p, "Info", 4) != 0) return tag;
  tag.present = true;
  const uint32_t flags = BigEndian32(p + 4);
  size_t lame = at + 8;
  if (flags & 1) lame += 4;    // frame count
  if (flags & 2) lame += 4;    // byte count
  if (flags & 4) lame += 100;  // seek table
  if (flags & 8) lame += 4;    // quality
  if (lame + 24 > end) return tag;
  const unsigned char* q = frame + lame;
  if (std::memcmp(q, "LAME", 4) != 0 && std::memcmp(q, "Lavc", 4) != 0 &&
      std::memcmp(q, "Lavf", 4) != 0) {
    return tag;
  }
  tag.hasGapless = true;
  tag.delay = (int64_t(q[21]) << 4) | (q[22] >> 4);
  tag.padding = (int64_t(q[22] & 0x0F) << 8) | q[23];
  return tag;
}

// [SECTION] ACM conversion

struct StreamCloser {
  void operator()(HACMSTREAM stream) const { acmStreamClose(stream, 0); }
};
using AcmStream = std::unique_ptr<std::remove_pointer_t<HACMSTREAM>, StreamCloser>;

AcmStream OpenStream(WAVEFORMATEX* from, WAVEFORMATEX* to) {
  HACMSTREAM stream = nullptr;
  // Real time first; a codec that can only convert offline still serves a
  // whole-file decode.
  if (acmStreamOpen(&stream, nullptr, from, to, nullptr, 0, 0, 0) != MMSYSERR_NOERROR &&
      acmStreamOpen(&stream, nullptr, from, to, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) !=
          MMSYSERR_NOERROR) {
    return nullptr;
  }
  return AcmStream(stream);
}

// Runs bytes through stream and appends what comes out. Input the codec does
// not take in one call is offered again with the next chunk; at the end the
// codec is asked for what it still holds until it gives nothing more.
bool Convert(HACMSTREAM stream, const unsigned char* bytes, size_t size,
             std::vector<unsigned char>& out) {
  DWORD outputBytes = 0;
  if (acmStreamSize(stream, kChunkBytes, &outputBytes, ACM_STREAMSIZEF_SOURCE) !=
          MMSYSERR_NOERROR ||
      outputBytes == 0) {
    return false;
  }
  outputBytes = std::max<DWORD>(outputBytes, 1 << 16);  // room for a flush's tail
  std::vector<unsigned char> input(kChunkBytes), output(outputBytes);
  ACMSTREAMHEADER header{};
  header.cbStruct = sizeof header;
  header.pbSrc = input.data();
  header.cbSrcLength = kChunkBytes;
  header.pbDst = output.data();
  header.cbDstLength = outputBytes;
  if (acmStreamPrepareHeader(stream, &header, 0) != MMSYSERR_NOERROR) return false;

  bool ok = true;
  size_t position = 0;
  size_t pending = 0;  // bytes at the start of input not yet taken
  DWORD flags = ACM_STREAMCONVERTF_START;
  int flushes = 0;
  for (;;) {
    const size_t fresh = std::min<size_t>(kChunkBytes - pending, size - position);
    std::memcpy(input.data() + pending, bytes + position, fresh);
    position += fresh;
    pending += fresh;
    const bool last = position == size;
    header.cbSrcLength = static_cast<DWORD>(pending);
    header.cbSrcLengthUsed = 0;
    header.cbDstLengthUsed = 0;
    const DWORD callFlags = flags | (last ? ACM_STREAMCONVERTF_END : ACM_STREAMCONVERTF_BLOCKALIGN);
    if (acmStreamConvert(stream, &header, callFlags) != MMSYSERR_NOERROR) {
      ok = false;
      break;
    }
    flags = 0;
    out.insert(out.end(), output.data(), output.data() + header.cbDstLengthUsed);
    const size_t used = std::min<size_t>(header.cbSrcLengthUsed, pending);
    std::memmove(input.data(), input.data() + used, pending - used);
    pending -= used;
    if (last) {
      if (header.cbDstLengthUsed == 0 && used == 0) break;  // nothing more
      if (++flushes > kMaxFlushCalls) break;
    } else if (used == 0 && pending == kChunkBytes) {
      ok = false;  // a full chunk the codec will not take: not its stream
      break;
    }
  }
  header.cbSrcLength = kChunkBytes;
  header.cbDstLength = outputBytes;
  acmStreamUnprepareHeader(stream, &header, 0);
  return ok;
}

WAVEFORMATEX PcmFormat(int rate, int channels) {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(channels);
  format.nSamplesPerSec = static_cast<DWORD>(rate);
  format.wBitsPerSample = 16;
  format.nBlockAlign = static_cast<WORD>(channels * 2);
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  return format;
}

// [SECTION] the whole decode

}  // namespace

Mp3Status DecodeMp3Bytes(const std::vector<unsigned char>& bytes, int rate, DecodedAudio& out) {
  const unsigned char* data = bytes.data();
  size_t size = bytes.size();
  if (size >= 128 && std::memcmp(data + size - 128, "TAG", 3) == 0) size -= 128;  // ID3v1

  FrameHeader first;
  size_t begin = FindFirstFrame(data, Id3v2Length(data, size), size, first);
  if (begin == size) return Mp3Status::NotMp3;
  const InfoTag tag = ReadInfoTag(data + begin, first);
  if (tag.present) {
    begin += first.bytes;
    if (begin >= size || !ParseHeader(data + begin, size - begin, first)) return Mp3Status::NotMp3;
  }

  // Whole frames only go to the codec; a file cut inside a frame gives the
  // frames before the cut.
  int64_t frameCount = 0;
  size_t end = begin;
  for (FrameHeader header; ParseHeader(data + end, size - end, header) &&
                           SameStream(header, first) && end + header.bytes <= size;) {
    end += header.bytes;
    ++frameCount;
  }
  if (frameCount == 0) return Mp3Status::NotMp3;

  const int channels = first.mono ? 1 : 2;
  MPEGLAYER3WAVEFORMAT mp3{};
  mp3.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
  mp3.wfx.nChannels = static_cast<WORD>(channels);
  mp3.wfx.nSamplesPerSec = static_cast<DWORD>(first.rate);
  mp3.wfx.nAvgBytesPerSec = static_cast<DWORD>(first.bitrateKbps * 1000 / 8);
  mp3.wfx.nBlockAlign = 1;
  mp3.wfx.wBitsPerSample = 0;
  mp3.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
  mp3.wID = MPEGLAYER3_ID_MPEG;
  mp3.fdwFlags = MPEGLAYER3_FLAG_PADDING_ISO;
  mp3.nBlockSize = static_cast<WORD>(first.bytes);
  mp3.nFramesPerBlock = 1;
  mp3.nCodecDelay = 0;
  WAVEFORMATEX pcm = PcmFormat(first.rate, channels);
  AcmStream decoder = OpenStream(&mp3.wfx, &pcm);
  if (!decoder) return Mp3Status::NotMp3;  // no Layer-3 codec for this stream

  std::vector<unsigned char> decoded;
  decoded.reserve(static_cast<size_t>(frameCount) * first.samplesPerFrame * channels * 2);
  if (!Convert(decoder.get(), data + begin, end - begin, decoded)) {
    if (decoded.empty()) return Mp3Status::NotMp3;
    return Mp3Status::Unreadable;
  }
  const size_t frameBytes = static_cast<size_t>(channels) * 2;
  int64_t available = static_cast<int64_t>(decoded.size() / frameBytes);

  // Gapless cut: what the encoder was given, no more and no less.
  int64_t skip = 0;
  int64_t keep = available;
  if (tag.hasGapless) {
    skip = std::min(tag.delay + kDecoderDelay, available);
    const int64_t length = frameCount * first.samplesPerFrame - tag.delay - tag.padding;
    keep = std::clamp<int64_t>(length, 0, available - skip);
  }
  if (keep == 0) return Mp3Status::NotMp3;
  const unsigned char* kept = decoded.data() + skip * frameBytes;
  size_t keptBytes = static_cast<size_t>(keep) * frameBytes;

  std::vector<unsigned char> resampled;
  if (first.rate != rate) {
    WAVEFORMATEX from = PcmFormat(first.rate, channels), to = PcmFormat(rate, channels);
    AcmStream converter = OpenStream(&from, &to);
    if (!converter || !Convert(converter.get(), kept, keptBytes, resampled))
      return Mp3Status::NotMp3;
    kept = resampled.data();
    keptBytes = resampled.size() - resampled.size() % frameBytes;
  }

  const size_t frames = keptBytes / frameBytes;
  if (frames == 0) return Mp3Status::NotMp3;
  out.samples.resize(frames * 2);
  if (channels == 2) {
    std::memcpy(out.samples.data(), kept, frames * 4);
  } else {
    for (size_t n = 0; n < frames; ++n) {
      int16_t sample;
      std::memcpy(&sample, kept + 2 * n, 2);
      out.samples[2 * n] = out.samples[2 * n + 1] = sample;
    }
  }
  out.frames = static_cast<int64_t>(frames);
  out.rate = rate;
  return Mp3Status::Ok;
}
