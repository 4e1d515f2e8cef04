// The workbench module's calls in JavaScript terms, shared by the page, its
// worker and the Node scripts: strings in and out, the program as the bytes
// of a program file, layers as RGB byte arrays. The limits (limits.*) are
// the module's own: the sizes of programs and files, the whole numbers a
// program holds, HWL's levels and bits, the palette's groups.
'use strict';

class WorkbenchCalls {
  constructor(module) {
    this.m = module;
    this.limits = JSON.parse(this.text(this.m._wbLimits()));
  }

  text(pointer) {
    return this.m.UTF8ToString(pointer);
  }

  withString(text, call) {
    const size = this.m.lengthBytesUTF8(text) + 1;
    const pointer = this.m._malloc(size);
    try {
      this.m.stringToUTF8(text, pointer, size);
      return call(pointer);
    } finally {
      this.m._free(pointer);
    }
  }

  descriptors() {
    return JSON.parse(this.text(this.m._wbDescriptors()));
  }

  setProgramFile(bytes) {
    this.m.HEAPU8.set(bytes, this.m._wbProgramBuffer());
  }

  programFile() {
    const at = this.m._wbProgramBuffer();
    return this.m.HEAPU8.slice(at, at + this.limits.programFileBytes);
  }

  // Room for one program's opcodes and slots in the module's memory, for
  // call(opcodes, slots); freed after.
  withProgramRoom(call) {
    const { maxOperations, slotCount } = this.limits;
    const opcodes = this.m._malloc(4 * maxOperations);
    const slots = this.m._malloc(4 * slotCount * maxOperations);
    try {
      return call(opcodes, slots);
    } finally {
      this.m._free(opcodes);
      this.m._free(slots);
    }
  }

  // The buffered programs as lists of {opcode, slots}.
  readPrograms() {
    const { programCount, slotCount } = this.limits;
    return this.withProgramRoom((opcodes, slots) =>
      Array.from({ length: programCount }, (_, p) => {
        const count = this.m._wbReadProgram(p, opcodes, slots);
        return Array.from({ length: count }, (__, n) => ({
          opcode: this.m.HEAP32[(opcodes >> 2) + n],
          slots: this.m.HEAPF32.slice((slots >> 2) + slotCount * n,
                                      (slots >> 2) + slotCount * (n + 1)),
        }));
      }));
  }

  writePrograms(programs) {
    const { slotCount } = this.limits;
    this.withProgramRoom((opcodes, slots) => {
      programs.forEach((entries, p) => {
        entries.forEach((entry, n) => {
          this.m.HEAP32[(opcodes >> 2) + n] = entry.opcode;
          this.m.HEAPF32.set(entry.slots, (slots >> 2) + slotCount * n);
        });
        this.m._wbWriteProgram(p, entries.length, opcodes, slots);
      });
    });
  }

  // An opened program file: the fault that keeps it out, or '' with the
  // buffer holding it.
  checkProgramFile(bytes) {
    const expected = this.limits.programFileBytes;
    if (bytes.length !== expected) {
      return `a program file is ${expected} bytes, this one is ${bytes.length}`;
    }
    const before = this.programFile();
    this.setProgramFile(bytes);
    const fault = this.text(this.m._wbCheckProgramFile());
    if (fault) this.setProgramFile(before);
    return fault;
  }

  listPrograms() {
    return this.text(this.m._wbListPrograms());
  }

  // '' when the text compiled into the buffer, else "line N: ...".
  compilePrograms(text) {
    return this.withString(text, (pointer) => this.text(this.m._wbCompilePrograms(pointer)));
  }

  entryText(opcode, slots) {
    const pointer = this.m._malloc(4 * this.limits.slotCount);
    try {
      this.m.HEAPF32.set(slots, pointer >> 2);
      return this.text(this.m._wbEntryText(opcode, pointer));
    } finally {
      this.m._free(pointer);
    }
  }

  // {opcode, slots} from one operation line, or {error}.
  entryFromText(line) {
    const { slotCount } = this.limits;
    const pointer = this.m._malloc(4 + 4 * slotCount);
    try {
      const error = this.withString(line, (text) =>
        this.text(this.m._wbEntryFromText(text, pointer, pointer + 4)));
      if (error) return { error };
      return {
        opcode: this.m.HEAP32[pointer >> 2],
        slots: this.m.HEAPF32.slice((pointer + 4) >> 2, (pointer >> 2) + 1 + slotCount),
      };
    } finally {
      this.m._free(pointer);
    }
  }

  // Runs the buffered program; stop = [program, entry] ends after that entry.
  render(width, height, stop) {
    const [program, entry] = stop || [-1, -1];
    return this.m._wbRender(width, height, program, entry) === 1;
  }

  layer(n, width, height) {
    const at = this.m._wbLayer(n);
    return this.m.HEAPU8.slice(at, at + width * height * 3);
  }

  // {report, bytes} of layer n as HWL, or {error}.
  encodeHwl(layer, levels, bits) {
    const report = this.text(this.m._wbEncodeHwl(layer, levels, bits[0], bits[1], bits[2]));
    if (report.startsWith('error: ')) return { error: report.slice(7) };
    const at = this.m._wbHwlBytes();
    return { report, bytes: this.m.HEAPU8.slice(at, at + this.m._wbHwlSize()) };
  }

  // {width, height, rgb} of an .hwl file, or {error}.
  decodeHwl(bytes) {
    const at = this.m._malloc(Math.max(bytes.length, 1));
    try {
      this.m.HEAPU8.set(bytes, at);
      const error = this.text(this.m._wbDecodeHwl(at, bytes.length));
      if (error) return { error };
    } finally {
      this.m._free(at);
    }
    const width = this.m._wbDecodedWidth();
    const height = this.m._wbDecodedHeight();
    const rgb = this.m._wbDecodedRgb();
    return { width, height, rgb: this.m.HEAPU8.slice(rgb, rgb + width * height * 3) };
  }
}

if (typeof module !== 'undefined') module.exports = { WorkbenchCalls };
