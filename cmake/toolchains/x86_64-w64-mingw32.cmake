# The same sources for 64-bit Windows. The unit tests of the Windows build run
# from this one under wine64 (CTest starts every test executable through the
# emulator below); the i686 release is run only as the show, under 32-bit Wine
# (scripts/test-windows).
#   cmake --preset windows-tests
set(QUILLHAVEN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
find_program(QUILLHAVEN_WINE64 wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(QUILLHAVEN_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLHAVEN_WINE64})
endif()
