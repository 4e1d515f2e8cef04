// The state a frame leaves for the frames after it, as far as it lives in
// static storage: every variable that a track procedure writes and a later
// frame reads is named Carried beside its definition. A seek backwards
// (runtime/show_seek.h) puts these bytes back as they were right after
// loading, together with the objects the main program created
// (show/show_objects.h), which are not registered here.
//
// What does not belong here: the track tables and the pictures, written once
// while loading and only read afterwards; the settings; GL state (the GL
// itself holds it).
#pragma once

#include <cstddef>
#include <span>

struct CarriedBytes {
  void* at;
  size_t size;
};

// Registers a variable while the program starts (a namespace-scope object
// beside the variable). Plain bytes only: no owner of memory.
class Carried {
 public:
  template <typename T>
  explicit Carried(T& variable) : Carried(&variable, sizeof variable) {}

 private:
  Carried(void* at, size_t size);
};

// Every registered variable, in no particular order.
std::span<const CarriedBytes> CarriedStatics();
