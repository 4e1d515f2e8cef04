// The show's GL 1.1 and GLU table implemented over an OpenGL ES 3.0 context.
//
//   StartGles3Layer(resolveEs3, 800, 600, error);   // ES 3.0 context current
//   LoadGlFunctions(&Gles3ProcAddress);             // or via the platform
//   ... the show draws through gl and glu ...
//   FlushGles3Layer();                              // before presenting
//
// Immediate mode is collected into one vertex stream per flush with a run of
// draws, each with the state it was issued under; the stream is drawn when
// the show needs the picture (Clear, CopyTexSubImage2D, ReadPixels, Finish,
// texture uploads) or the platform presents it. One shader pair does what
// the show uses of the fixed pipeline: vertex colour, 2D texturing in
// modulate mode, eye- and object-linear texture generation with the default
// planes, smooth shading (flat shading gives each primitive's vertices the
// colour of its deciding vertex before they are sent). Lighting, fog, alpha test and the texture
// matrix are not drawn: the show enables none of them.
//
// The framebuffer's alpha is kept at 1 (writes to it are masked, clears set
// it), so that copies into RGBA textures read what a framebuffer without
// alpha gives.
#pragma once

#include <string>

#include "engine/gl.h"

// Resolves the ES 3.0 entry points through resolveEs3, compiles the shader
// pair and makes the buffers; width x height is the drawable, the initial
// viewport. False with a message when an entry point or the shaders fail.
bool StartGles3Layer(const GlResolver& resolveEs3, int width, int height, std::string& error);
// Frees the layer's GL objects; the context must still be current.
void StopGles3Layer();
bool Gles3LayerStarted();

// The layer's function for a GL 1.1 or GLU name ("glBegin", "gluLookAt"),
// or null for a name outside the show's list.
void* Gles3ProcAddress(const char* name);

// Draws everything collected so far.
void FlushGles3Layer();
