// The Video, Audio and Controls pages with their controls, each bound to
// the configuration option it edits. dcCreateScreens makes them once, after
// the configuration's resolution list is filled.
#pragma once

class Video;
class dcOptionScreen;

// The adapter line (display only), the resolutions of the configuration's
// list, the detail and switch lists, gamma 0..100 % (stopping at its ends)
// and "<<".
dcOptionScreen* dcMakeVideoOptions(const Video* video);
// Sample rate, voice count, the effects and music volume sliders and "<<".
dcOptionScreen* dcMakeAudioOptions();
// A row per editable key binding and "<<".
dcOptionScreen* dcMakeControlsOptions();
