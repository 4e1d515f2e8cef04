/*
 * Implements the streams. The base class turns a short ReadSome or WriteSome into HwlStreamError.
 * The two memory-backed streams share a copy helper and a lend helper over a span. The file stream
 * wraps a C FILE* and converts its 64-bit positions to long for ftell and fseek.
 */
#include "hwl/hwl_stream.h"

#include <algorithm>
#include <cstring>

void HwlStream::ReadExactly(void* destination, size_t count) {
  // A zero count returns without calling the stream.
  if (count == 0) return;
  if (ReadSome(destination, count) != count) throw HwlStreamError(kHwlStreamReadError);
}

void HwlStream::WriteExactly(const void* source, size_t count) {
  if (count == 0) return;
  if (WriteSome(source, count) != count) throw HwlStreamError(kHwlStreamWriteError);
}

uint64_t HwlStream::Remaining() const {
  const uint64_t size = Size();
  const uint64_t position = Position();
  // SetPosition may move past the end, so this clamps to 0 instead of letting the unsigned
  // subtraction wrap.
  return position < size ? size - position : 0;
}

namespace {

// Reading and lending from bytes in memory at position, for both streams
// that keep their bytes there.
size_t CopyOut(std::span<const uint8_t> bytes, uint64_t& position, void* destination,
               size_t count) {
  // A position set past the end reads nothing, so ReadExactly throws.
  if (position >= bytes.size()) return 0;
  // Moves only what is left. For example, size 10, position 8 and count 5 move 2 bytes.
  const size_t moved = static_cast<size_t>(std::min<uint64_t>(count, bytes.size() - position));
  std::memcpy(destination, bytes.data() + position, moved);
  position += moved;
  return moved;
}

const uint8_t* LendOut(std::span<const uint8_t> bytes, uint64_t& position, size_t count) {
  // The first test keeps size - position from wrapping. On failure the position stays where it
  // was.
  if (position > bytes.size() || bytes.size() - position < count) return nullptr;
  const uint8_t* lent = bytes.data() + position;
  position += count;
  return lent;
}

}  // namespace

size_t HwlMemoryStream::ReadSome(void* destination, size_t count) {
  return CopyOut(bytes_, position_, destination, count);
}

const uint8_t* HwlMemoryStream::Lend(size_t count) {
  return LendOut(bytes_, position_, count);
}

size_t HwlByteView::ReadSome(void* destination, size_t count) {
  return CopyOut(bytes_, position_, destination, count);
}

const uint8_t* HwlByteView::Lend(size_t count) {
  return LendOut(bytes_, position_, count);
}

size_t HwlMemoryStream::WriteSome(const void* source, size_t count) {
  // Writing at a position beyond the size grows the vector to end, and resize zero-fills any gap.
  // For example, size 10, position 12 and count 2 make 14 bytes, with bytes 10 and 11 set to 0.
  const uint64_t end = position_ + count;
  if (end > bytes_.size()) bytes_.resize(static_cast<size_t>(end));
  std::memcpy(bytes_.data() + position_, source, count);
  position_ = end;
  return count;
}

HwlFileStream::HwlFileStream(const std::string& fileName, Mode mode) {
  // "w+b" creates or truncates the file and also allows reading and seeking back.
  file_ = std::fopen(fileName.c_str(), mode == Mode::Read ? "rb" : "w+b");
}

HwlFileStream::~HwlFileStream() {
  Close();
}

bool HwlFileStream::Close() {
  // Closing twice is harmless. The destructor calls this and ignores the result.
  if (file_ == nullptr) return true;
  const bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
  return ok;
}

uint64_t HwlFileStream::Position() const {
  const long position = std::ftell(file_);
  // An ftell failure reports position 0.
  return position < 0 ? 0 : static_cast<uint64_t>(position);
}

void HwlFileStream::SetPosition(uint64_t position) {
  std::fseek(file_, static_cast<long>(position), SEEK_SET);
}

uint64_t HwlFileStream::Size() const {
  // Measures the size by seeking to the end and then back to the saved position, so this const
  // call briefly moves the file position.
  const long position = std::ftell(file_);
  std::fseek(file_, 0, SEEK_END);
  const long size = std::ftell(file_);
  std::fseek(file_, position, SEEK_SET);
  return size < 0 ? 0 : static_cast<uint64_t>(size);
}

size_t HwlFileStream::ReadSome(void* destination, size_t count) {
  // fread may move fewer bytes at the end or on error, and ReadExactly turns that into a throw.
  return std::fread(destination, 1, count, file_);
}

size_t HwlFileStream::WriteSome(const void* source, size_t count) {
  return std::fwrite(source, 1, count, file_);
}
