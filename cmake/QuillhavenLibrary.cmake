# quillhaven_library(NAME [DEPS dep...] [PRIVATE_DEPS dep...]): a static
# library of every .cpp in the current folder, its folder's parent on the
# include path so that code says #include "engine/gl.h". New files join their
# library without touching this. DEPS are part of the library's interface and
# reach every user; PRIVATE_DEPS only its own sources (and, for a static
# library, its users' link lines).
function(quillhaven_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)  # a folder whose code has not been written yet
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${PROJECT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} ${scope} ${ARG_DEPS})
  endif()
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
endfunction()

# Adds every direct subfolder of DIR that has a CMakeLists.txt, so that each
# tool, test group and benchmark group owns its own build description.
# EXCLUDE_FROM_ALL leaves their targets out of the default build; TARGETS VAR
# then receives them, for a target that builds them on demand.
function(quillhaven_add_subdirectories dir)
  cmake_parse_arguments(ARG "EXCLUDE_FROM_ALL" "TARGETS" "" ${ARGN})
  set(exclude)
  if(ARG_EXCLUDE_FROM_ALL)
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  set(targets)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child} ${exclude})
      get_property(child_targets DIRECTORY ${child} PROPERTY BUILDSYSTEM_TARGETS)
      list(APPEND targets ${child_targets})
    endif()
  endforeach()
  if(ARG_TARGETS)
    set(${ARG_TARGETS} ${targets} PARENT_SCOPE)
  endif()
endfunction()
