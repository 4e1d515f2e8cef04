# The Windows release: 32-bit x86, the show's home platform.
#   cmake --preset windows-release
set(QUILLHAVEN_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# float and double arithmetic in SSE2 registers, so that each operation is
# rounded to its own type as on x86-64. On the x87 unit GCC keeps float and
# double intermediates at 64-bit mantissas, and the texture generator's
# renders then differ from the reference in a few pixels by up to 5 levels.
# long double still uses the x87 unit with its 64-bit mantissa. Needs a CPU
# with SSE2 (every x86 since 2001).
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
