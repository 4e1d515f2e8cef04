# Dependency provider of the MinGW builds (included at the first project()).
#
# GTest: built from Debian's googletest source tree (package googletest) as
# part of the build, static, for the target; the targets carry the names that
# the test folders link (GTest::gtest, GTest::gtest_main).
set(QUILLHAVEN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")

macro(quillhaven_mingw_provide_dependency method package)
  if("${package}" STREQUAL "GTest")
    if(NOT TARGET GTest::gtest)
      if(NOT EXISTS ${QUILLHAVEN_GOOGLETEST_SOURCE}/CMakeLists.txt)
        message(FATAL_ERROR "GoogleTest source not found in ${QUILLHAVEN_GOOGLETEST_SOURCE} "
                            "(install the googletest package)")
      endif()
      set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
      set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
      set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
      add_subdirectory(${QUILLHAVEN_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/_googletest
                       EXCLUDE_FROM_ALL SYSTEM)
      if(NOT TARGET GTest::gtest)
        add_library(GTest::gtest ALIAS gtest)
        add_library(GTest::gtest_main ALIAS gtest_main)
      endif()
    endif()
    set(GTest_FOUND TRUE)
    set(GTEST_FOUND TRUE)
  elseif("${package}" STREQUAL "X11")
    # Only the Linux integration tests' helpers ask for X11. They are
    # configured here but never built or run (the Windows tests take the
    # "unit" label), so an empty target lets the configure step through.
    if(NOT TARGET X11::X11)
      add_library(X11::X11 INTERFACE IMPORTED GLOBAL)
    endif()
    set(X11_FOUND TRUE)
  endif()
endmacro()

cmake_language(SET_DEPENDENCY_PROVIDER quillhaven_mingw_provide_dependency
               SUPPORTED_METHODS FIND_PACKAGE)
