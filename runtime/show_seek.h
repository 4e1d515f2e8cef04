// Any moment of the show at once, with the pixels of a run from the start.
//
// A frame takes from the frames before it only their state, and that state
// lives in three places:
//   - static storage, every variable registered as Carried
//     (show/carried_state.h): the random generator, CurrentMs, Spectrum,
//     LightDirection, SceneId, the beat picture and its trigger, the two
//     overlays, the scene offset and angles, the tube's, plasma's and beams'
//     own values and the blob's grid;
//   - the objects the main program created (show/show_objects.h): the eye,
//     centre and up of MainCamera, MainLightVolume's direction, step and
//     colour and the four particle buffers;
//   - the GL: what the frames set and leave set (the projection the camera
//     last applied, enables, blend, polygon mode, textures).
// The framebuffer holds no state: every frame clears it. Nor does the screen
// copy in TexCopy: the glow pass copies before it reads, and the part of the
// copy that falls outside a small framebuffer is defined
// (DynamicTexture::CopyFromScreen). Nor does TexPaint: every plasma frame
// that is drawn paints all of it and uploads it before the sheets sample it.
//
// A seek runs the logic of every frame before the target on the front end's
// frame grid, in order, with drawing skipped (runtime/skipped_drawing.h) and
// FrameUnseen set (show/show_state.h): the static and object state is what
// those frames write, the GL state what their state calls set. A scene may
// leave out of an unseen frame only work whose sole result is pixels (the
// plasma's painting and upload, the mosaic's tiles), never a value or a
// piece of GL state a later frame reads. Then the front end draws the target
// frame as usual, FrameUnseen cleared.
// A seek backwards first puts back the state the show had right after
// loading and goes forward from frame 0. It puts back the static and object
// state only: the GL keeps what the later frames set, and the frames from 0
// on set it again. That is exact as long as every piece of GL state a frame
// reads is either set earlier in the same frames or left alike by every
// frame; tests/seek holds backward seeks into every scene to that.
#pragma once

#include <cstdint>

class FrameClock;

// [SECTION] the state right after loading
// LoadShowObjects takes it as its last step (allocating about 1.1 MB); a
// backward seek restores it. Restoring allocates nothing and is only valid
// while the show that took it is loaded.
void TakeLoadedSnapshot();
void RestoreLoadedSnapshot();

// [SECTION] a frame clock's grid: the capture tool and the web page's stills
// The show's next frame on the grid of fps frames per second is `from` (0
// right after loading); after the call it is `to`, and drawing frame `to` at
// FrameTimeMs(to, fps) gives the frame a run from the start draws there. The
// clock is left at the last skipped frame's time. Allocates nothing.
void SeekFrameGrid(FrameClock& clock, int fps, int64_t from, int64_t to);

// [SECTION] the live show: the native show's start time, the web page's player
// The grid a live seek runs on.
inline constexpr int kLiveSeekFps = 60;

// Entry point for a front end that plays the music: after MusicOpen,
// the show's state becomes that of a 60 fps frame grid at ms, that is the
// loaded state put back and grid frames 0 .. FirstFrameAt(ms, 60) - 1 run
// with drawing skipped, each with the spectrum of the music's own samples at
// its time. The music is not touched: the caller plays or jumps it from ms,
// and the next frame drawn at ms is then the one `quillhaven-capture --at ms`
// draws. Its cost grows with ms (bench/seek); it allocates the spectrum
// analyser for the length of the call.
void SeekShow(int32_t ms);
