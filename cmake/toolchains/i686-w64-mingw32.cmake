# The Windows release: 32-bit x86, the show's home platform.
#   cmake --preset windows-release
set(QUILLHAVEN_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# The compiler's default floating-point unit here is the x87, which long double
# and the extended intermediate arithmetic of the show need.
