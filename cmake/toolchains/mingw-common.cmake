# Shared by the MinGW-w64 toolchain files: set QUILLHAVEN_MINGW_TRIPLE first.
#
# The -posix compilers give std::thread and std::mutex over winpthreads. The
# runtime is linked statically, so an executable needs nothing but the DLLs
# that every Windows installation has (kernel32, user32, gdi32, winmm,
# msacm32; opengl32 and glu32 are loaded by name at run time).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${QUILLHAVEN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILLHAVEN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUILLHAVEN_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUILLHAVEN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Eigen is header-only: the host's copy serves the target as it is.
set(Eigen3_DIR /usr/share/eigen3/cmake CACHE PATH "Eigen's package configuration")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# GoogleTest has no MinGW package: the toolchain builds it from Debian's
# source tree inside the build when the tests ask for it.
set(CMAKE_PROJECT_TOP_LEVEL_INCLUDES ${CMAKE_CURRENT_LIST_DIR}/mingw-dependencies.cmake)
