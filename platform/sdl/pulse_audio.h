// A sound output straight to the PulseAudio server, which (unlike SDL's
// output) reports how far behind the frames handed over the listener is:
// HeardFrames comes from the server's answers on the stream's timing, asked
// for every 10 ms and run on by the monotonic clock between them; it never
// decreases, and holds while the sink is starved.
#pragma once

#include <memory>

#include "engine/platform.h"

// Opens a 16-bit stereo playback stream at sampleRate on the default sink and
// starts pulling from source on the client's own thread. Null when no server
// answers (none is started for it) or the stream cannot be set up.
std::unique_ptr<AudioDevice> OpenPulseAudioDevice(int sampleRate, AudioSource& source);
