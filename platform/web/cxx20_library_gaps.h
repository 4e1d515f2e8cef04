// Emscripten 3.1.6's C++ library (libc++ of clang 14) lacks a few C++20
// library pieces the core uses. The web build includes this ahead of every
// source; each piece is defined only where the library's feature macro says
// it is missing, so a newer Emscripten simply skips it.
#pragma once

#include <bit>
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

#ifndef __cpp_lib_bit_cast
namespace std {

template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

}  // namespace std
#endif

// Floating-point text conversions, for the texture generator's text form. The
// C library answers as the standard describes them: with a precision, as
// printf's %.*g; without, the shortest text that reads back as the value;
// reading, strtod over the same grammar (no leading space, '+' or "0x").
#ifndef __cpp_lib_to_chars
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace std {

inline to_chars_result to_chars(char* first, char* last, long double value, chars_format format,
                                int precision) {
  if (format != chars_format::general) return {last, errc::invalid_argument};
  const int length = snprintf(first, size_t(last - first), "%.*Lg", precision, value);
  if (length < 0 || length >= last - first) return {last, errc::value_too_large};
  return {first + length, errc()};
}

inline to_chars_result to_chars(char* first, char* last, float value) {
  for (int precision = 1; precision <= 9; ++precision) {
    const to_chars_result result =
        to_chars(first, last, static_cast<long double>(value), chars_format::general, precision);
    if (result.ec != errc()) return result;
    if (strtof(string(first, result.ptr).c_str(), nullptr) == value || value != value)
      return result;
  }
  return {last, errc::value_too_large};
}

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
  const string text(first, last);
  const char* start = text.c_str();
  const char* digits = start + (*start == '-');
  if (*start == '\0' || *start == '+' || *start == ' ' || *start == '\t' || *start == '\n')
    return {first, errc::invalid_argument};
  char* end = nullptr;
  errno = 0;
  const double parsed = strtod(start, &end);
  if (end == start) return {first, errc::invalid_argument};
  // strtod reads hexadecimal after "0x"; the decimal grammar stops at the 0.
  if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    value = *start == '-' ? -0.0 : 0.0;
    return {first + (digits + 1 - start), errc()};
  }
  const from_chars_result result{first + (end - start), errc()};
  if (errno == ERANGE && (parsed == 0 || parsed == HUGE_VAL || parsed == -HUGE_VAL))
    return {result.ptr, errc::result_out_of_range};
  value = parsed;
  return result;
}

}  // namespace std
#endif
