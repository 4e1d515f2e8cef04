// The program file (the store's 22020-byte image) and rendering one to pixels.
#include <bit>
#include <fstream>
#include <string>

#include "texgen/operations.h"
#include "texgen/texgen.h"

namespace texgen {

namespace {

// Stores v as four bytes, least significant first, so the image is little-endian on any host:
// 0x01020304 goes out as 04 03 02 01.
void put32(uint8_t* out, uint32_t v) {
  out[0] = uint8_t(v);
  out[1] = uint8_t(v >> 8);
  out[2] = uint8_t(v >> 16);
  out[3] = uint8_t(v >> 24);
}

// Reassembles four little-endian bytes into a word, the inverse of put32.
uint32_t get32(const uint8_t* in) {
  return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

}  // namespace

// Writes the five records in store order, each as count, all 100 opcodes, then 100 x 10 slots.
// Entries past count are written too, so every record is 4404 bytes and the image fills the span
// exactly.
void encodeProgramFile(const ProgramSet& programs, std::span<uint8_t, ProgramFileBytes> out) {
  uint8_t* at = out.data();
  for (const LayerProgram& p : programs) {
    put32(at, uint32_t(p.count));
    at += 4;
    for (int32_t opcode : p.opcodes) {
      put32(at, uint32_t(opcode));
      at += 4;
    }
    for (const OpParams& params : p.params) {
      for (float slot : params.slot) {
        // The single's bit pattern is stored as is, so signs, NaNs and infinities come back
        // unchanged.
        put32(at, std::bit_cast<uint32_t>(slot));
        at += 4;
      }
    }
  }
}

// Reads in the same order encodeProgramFile writes. count is kept as read, not clamped: users of
// it clamp, and programFileFault reports it.
void decodeProgramFile(std::span<const uint8_t, ProgramFileBytes> in, ProgramSet& programs) {
  const uint8_t* at = in.data();
  for (LayerProgram& p : programs) {
    p.count = int32_t(get32(at));
    at += 4;
    for (int32_t& opcode : p.opcodes) {
      opcode = int32_t(get32(at));
      at += 4;
    }
    for (OpParams& params : p.params) {
      for (float& slot : params.slot) {
        slot = std::bit_cast<float>(get32(at));
        at += 4;
      }
    }
  }
}

std::string programFileFault(const ProgramSet& programs) {
  for (int p = 0; p < ProgramCount; ++p) {
    const LayerProgram& program = programs[p];
    const std::string where = "program " + std::to_string(p);
    // The count is tested first because a count outside 0..100 would make the opcode loop below
    // read past the array.
    if (program.count < 0 || program.count > MaxOperations) {
      return "not a texture program file: " + where + " would have " +
             std::to_string(program.count) + " operations (a program has 0 to " +
             std::to_string(MaxOperations) + ")";
    }
    // Only entries below the count are looked at, and the first one without an operation ends the
    // search.
    for (int32_t n = 0; n < program.count; ++n) {
      if (findOperation(program.opcodes[n]) == nullptr) {
        return where + ", entry " + std::to_string(n) + ": opcode " +
               std::to_string(program.opcodes[n]) + " is not an operation";
      }
    }
  }
  return {};
}

const char* fileResultText(FileResult result) {
  switch (result) {
    case FileResult::Ok:
      return "ok";
    case FileResult::CannotOpen:
      return "cannot open the file";
    case FileResult::ShortFile: {
      // Built once and kept static, so the returned pointer stays valid after the call.
      static const std::string text =
          "the file is shorter than " + std::to_string(ProgramFileBytes) + " bytes";
      return text.c_str();
    }
    case FileResult::CannotWrite:
      return "cannot write the file";
    case FileResult::BadSize: {
      static const std::string text = "the size must be a power of two from 2 to " +
                                      std::to_string(MaxLayerSize) + " on each side";
      return text.c_str();
    }
  }
  return "unknown error";
}

FileResult readProgramFile(const std::string& path, ProgramSet& programs) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return FileResult::CannotOpen;
  std::array<uint8_t, ProgramFileBytes> image;
  file.read(reinterpret_cast<char*>(image.data()), image.size());
  // gcount is what was actually read; on a short file programs is left untouched.
  if (file.gcount() != std::streamsize(image.size())) return FileResult::ShortFile;
  decodeProgramFile(image, programs);
  return FileResult::Ok;
}

FileResult writeProgramFile(const std::string& path, const ProgramSet& programs) {
  std::array<uint8_t, ProgramFileBytes> image;
  encodeProgramFile(programs, image);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return FileResult::CannotWrite;
  file.write(reinterpret_cast<const char*>(image.data()), image.size());
  // close flushes the buffer, so a write that fails only then still shows in the stream state
  // tested below.
  file.close();
  return file ? FileResult::Ok : FileResult::CannotWrite;
}

FileResult renderTextureFile(uint32_t*& pixels, const std::string& fileName, int32_t width,
                             int32_t height, bool allocate) {
  if (!validLayerSide(width) || !validLayerSide(height)) return FileResult::BadSize;
  // Read first so that a bad file leaves the caller's block and the store alone.
  ProgramSet loaded;
  const FileResult read = readProgramFile(fileName, loaded);
  if (read != FileResult::Ok) return read;

  const std::size_t count = std::size_t(width) * std::size_t(height);
  // Allocated only after a good read, so a failed read leaves the caller's pointer alone.
  if (allocate) pixels = new uint32_t[count];
  // initLayers empties the programs, so the loaded set is copied in after it. Its result goes
  // unchecked because both sides passed validLayerSide above.
  initLayers(width, height);
  ProgramStore = loaded;
  runProgramStore();
  const uint8_t* rgb = layerData(OutputLayer);
  for (std::size_t k = 0; k < count; ++k, rgb += 3) {
    // Packs layer 4's R, G, B into one word: bytes 0x12, 0x34, 0x56 give 0x00123456.
    pixels[k] = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
  }
  // The layers are released, but ProgramStore keeps the loaded programs.
  freeLayers();
  return FileResult::Ok;
}

}  // namespace texgen
