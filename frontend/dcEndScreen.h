// The picture after the last level: it fades in from black, and a confirm
// key or Escape leads to the credits.
#pragma once

#include "engine/gui/dcGUIScreen.h"

class dcEndScreen : public dcGUIScreen {
public:
    dcEndScreen();

    void Input() override;
    void Update() override;
    void DrawBackground() override;

    float Fade() const { return fade; }

private:
    // The black cover's alpha; falls by 0.25 a second.
    float fade = 1.0f;
};
