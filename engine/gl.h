// The program's only door to OpenGL 1.1 and GLU: two tables of function
// pointers filled by name at start (LoadGlFunctions), so that nothing links
// against a GL library and tests can put a recording GL in their place.
//
//   gl.Begin(GL_QUADS);  glu.Perspective(45, 4.0 / 3.0, 0.1, 100);
//
// Constants and types come from the system's <GL/gl.h>; no function declared
// there is ever called directly. The entries live in gl_functions.inc.
#pragma once

// MinGW's <GL/gl.h> includes all of <windows.h> unless these two are known,
// and the core must not see its macros (CreateWindow, near, far, min...).
// The values are what <windows.h> gives them.
#if defined(_WIN32) && !defined(APIENTRY)
#define APIENTRY __stdcall
#define WINGDIAPI __declspec(dllimport)
#endif

#include <GL/gl.h>

#include <cstddef>
#include <functional>

#ifndef APIENTRY
#define APIENTRY
#endif

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif
#ifndef GL_PIXEL_PACK_BUFFER
#define GL_PIXEL_PACK_BUFFER 0x88EB
#endif
#ifndef GL_STREAM_READ
#define GL_STREAM_READ 0x88E1
#endif

struct GlFunctions {
#define GL_FUNCTION(result, name, params, args) result(APIENTRY* name) params = nullptr;
#define GLU_FUNCTION(result, name, params, args)
#include "engine/gl_functions.inc"
#undef GL_FUNCTION
#undef GLU_FUNCTION
};

struct GluFunctions {
#define GL_FUNCTION(result, name, params, args)
#define GLU_FUNCTION(result, name, params, args) result(APIENTRY* name) params = nullptr;
#include "engine/gl_functions.inc"
#undef GL_FUNCTION
#undef GLU_FUNCTION
};

extern GlFunctions gl;
extern GluFunctions glu;

// Maps a full entry-point name ("glBegin", "gluPerspective") to its address,
// or null when the system's libraries lack it.
using GlResolver = std::function<void*(const char* name)>;

// Fills gl and glu through resolve. Returns the name of the first entry point
// that could not be resolved, or null when all were found; the tables are
// left unusable in the first case. The optional entries are left null when
// missing and never make the load fail.
const char* LoadGlFunctions(const GlResolver& resolve);
