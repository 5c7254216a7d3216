// The options menu: Video, Audio and Controls (each an option screen) and
// back to the main menu; Escape goes back.
#pragma once

#include "frontend/dcMaskMenu.h"

class dcOptionsMenu : public dcMaskMenu {
public:
    static constexpr int32_t Items = 4;
    static constexpr int32_t BackItem = 3;

    dcOptionsMenu();

    void Input() override;
    void Activate() override;
};
