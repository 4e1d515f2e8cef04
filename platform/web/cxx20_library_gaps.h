// Emscripten 3.1.6's C++ library (libc++ of clang 14) lacks a few C++20
// library pieces the core uses. The web build includes this ahead of every
// source; each piece is defined only where the library's feature macro says
// it is missing, so a newer Emscripten simply skips it.
#pragma once

#include <memory>
#include <type_traits>
#include <version>

#ifndef __cpp_lib_smart_ptr_for_overwrite
namespace std {

// Default-initialised: the elements of an array of scalars are left as they are.
template <class T>
requires(!is_array_v<T>) unique_ptr<T> make_unique_for_overwrite() {
  return unique_ptr<T>(new T);
}

template <class T>
requires is_unbounded_array_v<T> unique_ptr<T> make_unique_for_overwrite(size_t count) {
  return unique_ptr<T>(new remove_extent_t<T>[count]);
}

}  // namespace std
#endif
