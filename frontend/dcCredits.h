// The credits picture, shown until the player leaves it for the main menu.
#pragma once

#include "engine/gui/dcGUIScreen.h"

class dcCreditsScreen : public dcGUIScreen {
public:
    dcCreditsScreen();

    // Return, numeric Enter, Space or Escape pressed: the main menu.
    void Input() override;
};
