// The picture after the last level: it fades in from black, and a confirm
// key or Escape leads to the credits.
#pragma once

#include "engine/gui/dcGUIScreen.h"

class dcEndScreen : public dcGUIScreen {
public:
    dcEndScreen();

    // The base's input, then a confirm key or Escape goes to the credits.
    void Input() override;
    // The base's update; the black cover fades.
    void Update() override;
    // The picture, under the black cover while it is there.
    void DrawBackground() override;

    float Fade() const { return fade; }
    // Black again, as made.
    void Restart() { fade = 1.0f; }

private:
    // The black cover's alpha; falls by 0.25 a second.
    float fade = 1.0f;
};

// A new end screen, switched to (the previous one goes once it is off the
// engine's stack).
void dcShowEndScreen();
// The end screen goes (shutdown).
void dcDeleteEndScreen();
