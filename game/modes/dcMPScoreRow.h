// One player's line of the score table that ends a multiplayer game, and
// the front end's way to show the table: the games fill the rows, the front
// end installs the screen that sorts and draws them.
#pragma once

#include "engine/core/dcString.h"

#include <cstdint>
#include <vector>

struct dcMPScoreRow {
    dcString name;
    float score = 0.0f;
    // Shown only in the deathmatch's layout (its deaths).
    int32_t count = 0;
    int32_t unused[3] = {0, 0, 0};
    // Shown in every layout: the car type's name.
    dcString secondText;
};

// Makes the score screen of the rows the active screen; installed by the
// front end (null: the game ends without a table).
using dcMPScoreShow = void (*)(const std::vector<dcMPScoreRow>& rows);
void dcSetMPScoreShow(dcMPScoreShow show);
dcMPScoreShow dcGetMPScoreShow();
