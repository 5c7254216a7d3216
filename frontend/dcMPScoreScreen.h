// The table that ends a multiplayer game: one row per player, sorted by
// score, in the layout of the game that was played (race, capture or
// deathmatch); it fades in from black and a key returns to the main menu.
// The game fills the rows and makes it the active screen through the hook
// the front end installs (dcShowMPScores); made per use, it deletes itself
// when the engine lets it go.
#pragma once

#include "engine/core/dcString.h"
#include "engine/gui/dcGUIScreen.h"
#include "game/modes/dcMPScoreRow.h"

#include <cstdint>
#include <vector>

// Highest score first; equal scores keep their order.
void dcSortMPScores(std::vector<dcMPScoreRow>& rows);

class dcMPScoreScreen : public dcGUIScreen {
public:
    // The layouts' columns, left edges in pixels.
    static constexpr float kRaceColumns[4] = {50.0f, 180.0f, 400.0f, 650.0f};
    static constexpr float kDeathmatchColumns[5] = {50.0f, 160.0f, 290.0f, 400.0f, 590.0f};
    static constexpr float kHeaderY = 150.0f;
    static constexpr float kFirstRowY = 200.0f;
    static constexpr float kRowStep = 20.0f;

    dcMPScoreScreen();

    // Logs a table without rows, sorts the rows, takes the main menu's
    // resume item away and saves the configuration.
    void Enter() override;
    // A confirm key or Escape returns to the main menu; the fade lifts over
    // 4 s.
    void Update() override;
    void OnPop() override;
    // The page, the headers and rows of the layout, the cursor, the fade.
    void DrawBackground() override;
    // Nothing over the page: the cursor is drawn on it, under the fade.
    void DrawCursor() override;

    // The texts of one row in the layout of the game kind (0 and 1 race, 2
    // capture, others deathmatch), with the column each stands in.
    struct Cell {
        dcString text;
        float x;
    };
    static std::vector<Cell> HeaderCells(int32_t gameKind);
    static std::vector<Cell> RowCells(int32_t gameKind, int32_t rank, const dcMPScoreRow& row);

    // Black over the page, 1 when made.
    float fade = 1.0f;
    dcString texts[4];
    std::vector<dcMPScoreRow> rows;
    // False for a screen its caller owns.
    bool deleteOnPop = true;
};

// The game's hook: a new screen with the rows, made the active screen.
void dcShowMPScores(const std::vector<dcMPScoreRow>& rows);
