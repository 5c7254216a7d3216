// The program's start-up, main loop and shutdown; `dcgame` calls it, and the
// tests run it in-process.
#pragma once

#include "frontend/dcCommandLine.h"

#include <cstdint>
#include <functional>

class dcAudioDevice;

// The window's title.
constexpr const char* dcWindowTitle = "Vurn Brovik Quelport";

// Called before each frame with its number; returning false ends the loop
// (tests drive the program through it).
using dcFrameHook = std::function<bool(int32_t frame)>;
// Called once when the window and devices are made, before the first screen
// is chosen and the intro movie plays (tests type at the movie through it).
using dcStartHook = std::function<void()>;

// Makes the audio device in place of the machine's (tests hand the device an
// output whose clock they move themselves).
using dcAudioMaker = std::function<dcAudioDevice*()>;

// Runs the game in the working directory until the quit item, EXIT or the
// window's close ends the engine's loop; returns 0.
int dcRunGame(const dcCommandLine& commandLine, const dcFrameHook& onFrame = {}, const dcStartHook& onStart = {},
              const dcAudioMaker& makeAudio = {});

// Pictures the intro movie drew on the last start (0 when it was skipped).
int32_t dcIntroFramesShown();
