// A sound output straight to the PulseAudio server, which (unlike SDL's
// output) reports how far behind the frames handed over the listener is:
// HeardFrames comes from the server's own timing of the stream, interpolated
// between its updates, and never decreases.
#pragma once

#include <memory>

#include "engine/platform.h"

// Opens a 16-bit stereo playback stream at sampleRate on the default sink and
// starts pulling from source on the client's own thread. Null when no server
// answers (none is started for it) or the stream cannot be set up.
std::unique_ptr<AudioDevice> OpenPulseAudioDevice(int sampleRate, AudioSource& source);
