// Byte streams for the codec's stream variants (ReadHwlPlanesFromStream,
// WriteHwlStream, LoadHwlImageFromStream) and the file variants built on them.
//
// ReadExactly and WriteExactly either move all the bytes asked for or throw
// HwlStreamError ("Stream read error" / "Stream write error"); the codec
// catches nothing from them, so the stream's owner sees the failure. Streams
// never read or write outside their own storage.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

class HwlStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kHwlStreamReadError = "Stream read error";
inline constexpr const char* kHwlStreamWriteError = "Stream write error";

class HwlStream {
 public:
  virtual ~HwlStream() = default;

  void ReadExactly(void* destination, size_t count);
  void WriteExactly(const void* source, size_t count);

  virtual uint64_t Position() const = 0;
  virtual void SetPosition(uint64_t position) = 0;
  virtual uint64_t Size() const = 0;
  // Bytes between the position and the end; 0 when the position is past it.
  uint64_t Remaining() const;
  // The next count bytes where the stream keeps them, valid while it lives
  // unchanged, and the position moved past them; null, the position kept,
  // from a stream that does not keep its bytes in memory or has fewer left.
  virtual const uint8_t* Lend(size_t) { return nullptr; }

 protected:
  // Move up to count bytes; return how many moved.
  virtual size_t ReadSome(void* destination, size_t count) = 0;
  virtual size_t WriteSome(const void* source, size_t count) = 0;
};

// A stream over bytes it owns. Writing past the end grows it; reading past the
// end is a read error.
class HwlMemoryStream : public HwlStream {
 public:
  HwlMemoryStream() = default;
  explicit HwlMemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  uint64_t Position() const override { return position_; }
  void SetPosition(uint64_t position) override { position_ = position; }
  uint64_t Size() const override { return bytes_.size(); }
  const uint8_t* Lend(size_t count) override;

 protected:
  size_t ReadSome(void* destination, size_t count) override;
  size_t WriteSome(const void* source, size_t count) override;

 private:
  std::vector<uint8_t> bytes_;
  uint64_t position_ = 0;
};

// A read-only stream over bytes that another owns and keeps alive and
// unchanged while it is read; writing is a write error.
class HwlByteView : public HwlStream {
 public:
  explicit HwlByteView(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint64_t Position() const override { return position_; }
  void SetPosition(uint64_t position) override { position_ = position; }
  uint64_t Size() const override { return bytes_.size(); }
  const uint8_t* Lend(size_t count) override;

 protected:
  size_t ReadSome(void* destination, size_t count) override;
  size_t WriteSome(const void*, size_t) override { return 0; }

 private:
  std::span<const uint8_t> bytes_;
  uint64_t position_ = 0;
};

// A stream over a file it opens and closes. Check IsOpen after construction.
class HwlFileStream : public HwlStream {
 public:
  enum class Mode { Read, Create };
  HwlFileStream(const std::string& fileName, Mode mode);
  ~HwlFileStream() override;
  HwlFileStream(const HwlFileStream&) = delete;
  HwlFileStream& operator=(const HwlFileStream&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  // Flushes and closes; false when buffered bytes could not be written.
  bool Close();

  uint64_t Position() const override;
  void SetPosition(uint64_t position) override;
  uint64_t Size() const override;

 protected:
  size_t ReadSome(void* destination, size_t count) override;
  size_t WriteSome(const void* source, size_t count) override;

 private:
  std::FILE* file_ = nullptr;
};
