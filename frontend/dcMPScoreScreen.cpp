/*
 * Carries the final scores from the game to a drawn table. dcShowMPScores copies the rows into a
 * new screen, Enter sorts them, and DrawBackground lays them out on each draw from the cells that
 * HeaderCells and RowCells return. The sort has to come before drawing, because a player's rank is
 * simply the row's index plus one. Both cell functions choose their columns by the same test of
 * the game kind and must keep doing so, or texts and headers no longer line up.
 */
#include "frontend/dcMPScoreScreen.h"

#include "engine/core/dcLogger.h"
#include "engine/gui/dcGUIShared.h"
#include "engine/render/Video.h"
#include "engine/render/dcFont.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "frontend/dcConfigFile.h"
#include "frontend/dcMainMenu.h"
#include "game/layer/dcGameLayer.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int32_t kAnchor = 9;
constexpr dcColor kWhite = {1.0f, 1.0f, 1.0f, 1.0f};
// The headers' and the rows' sizes of the game layer's Arial.
constexpr int32_t kHeaderSize = 20;
constexpr int32_t kRowSize = 15;
constexpr float kFadeRate = 0.25f;
// The highest kind that is a race, not a number of kinds: 0 and 1 are races.
constexpr int32_t kRaceKinds = 1;
constexpr int32_t kCaptureKind = 2;

// Falls back to the default GUI font when there is no game layer or it has no such font. The
// callers still test the result for null.
dcFont* LayerFont(int32_t size)
{
    dcGameLayer* layer = dcGameLayer::Get();
    dcFont* font = layer ? layer->Fonts().Arial(size) : nullptr;
    return font ? font : dcGUIDefaultFont();
}

dcString Text(int32_t key)
{
    return *dcGetEngine()->GetText(key);
}

// A score as a whole number, held within int32.
int32_t Whole(float score)
{
    // The comparisons are negated so that NaN, which fails every comparison, enters this branch
    // and becomes 0. Casting a float outside the int32 range would be undefined.
    if (!(score > static_cast<float>(INT32_MIN)))
        return score != score ? 0 : INT32_MIN;
    // INT32_MAX rounds up to 2147483648 as a float, so a score that passes is at most 2147483520
    // and fits.
    if (!(score < static_cast<float>(INT32_MAX)))
        return INT32_MAX;
    return static_cast<int32_t>(score);
}

} // namespace

// Each pass settles the lowest remaining score at the end, so the next one stops a row earlier.
// Scores 5, 9, 9 become 9, 9, 5 with the two nines in their first order. The tests add 1 to the
// index instead of subtracting from the size, which would wrap round for an empty table.
void dcSortMPScores(std::vector<dcMPScoreRow>& rows)
{
    // A bubble that swaps only strictly greater scores: ties stay in the
    // order the game gave them.
    for (size_t pass = 0; pass + 1 < rows.size(); ++pass)
        for (size_t i = 0; i + 1 < rows.size() - pass; ++i)
            if (rows[i + 1].score > rows[i].score)
                std::swap(rows[i], rows[i + 1]);
}

dcMPScoreScreen::dcMPScoreScreen() : dcGUIScreen("MPScore", dcString::FromChars("MPScoreMenu.DCT")) {}

std::vector<dcMPScoreScreen::Cell> dcMPScoreScreen::HeaderCells(int32_t gameKind)
{
    if (gameKind >= 0 && gameKind <= kCaptureKind) {
        // Race and capture share their columns and differ in the last header only. A kind outside
        // 0 to 2, negative ones included, gets the five deathmatch columns.
        const int32_t last = gameKind <= kRaceKinds ? 1100604 : 1100605;
        return {{Text(1100601), kRaceColumns[0]},
                {Text(1100602), kRaceColumns[1]},
                {Text(1100603), kRaceColumns[2]},
                {Text(last), kRaceColumns[3]}};
    }
    return {{Text(1100601), kDeathmatchColumns[0]},
            {Text(1100602), kDeathmatchColumns[1]},
            {Text(1100603), kDeathmatchColumns[2]},
            {Text(1100606), kDeathmatchColumns[3]},
            {Text(1100607), kDeathmatchColumns[4]}};
}

std::vector<dcMPScoreScreen::Cell> dcMPScoreScreen::RowCells(int32_t gameKind, int32_t rank,
                                                              const dcMPScoreRow& row)
{
    const dcString place = dcFormat("%d", rank);
    if (gameKind >= 0 && gameKind <= kCaptureKind) {
        // The capture's distance is kept in metres and shown in kilometres.
        const dcString score = gameKind == kCaptureKind ? dcFormat("%.2f", static_cast<double>(row.score) * 0.001)
                                                        : dcFormat("%.0f", static_cast<double>(row.score));
        return {{place, kRaceColumns[0]},
                {row.name, kRaceColumns[1]},
                {row.secondText, kRaceColumns[2]},
                {score, kRaceColumns[3]}};
    }
    // Whole drops the fraction where the race format rounds it: 12.7 shows as 12 here and as 13 in
    // a race.
    return {{place, kDeathmatchColumns[0]},
            {row.name, kDeathmatchColumns[1]},
            {row.secondText, kDeathmatchColumns[2]},
            {dcFormat("%d", Whole(row.score)), kDeathmatchColumns[3]},
            {dcFormat("%d", row.count), kDeathmatchColumns[4]}};
}

void dcMPScoreScreen::Enter()
{
    dcGUIScreen::Enter();
    // An empty table is only logged; the screen still opens with its headers.
    if (rows.empty())
        dcLogger::Print(dcGetLogger(), "NO MP DATA FFS!!!");
    dcSortMPScores(rows);
    // The game is over, so the main menu must not offer a way back into it.
    dcSetResumeItem(0);
    dcSaveConfig();
}

void dcMPScoreScreen::Update()
{
    dcGUIScreen::Update();
    // Runs on below zero, where DrawBackground stops drawing the black. The keys below work while
    // the page is still dark.
    fade -= kFadeRate * dcGUIFrameTime();
    if (dcIsConfirmKeyDown() || dcGUIPressed(1))
        dcGetEngine()->SwitchMLP(dcGetMainMenu(), true);
}

void dcMPScoreScreen::OnPop()
{
    dcGUIScreen::OnPop();
    // Has to stay the last statement, as no member may be touched once the object is gone.
    if (deleteOnPop)
        delete this;
}

void dcMPScoreScreen::DrawBackground()
{
    dcGUIScreen::DrawBackground();
    dcSpriteBatch* sprites = dcGUISprites();
    Video* video = dcGUIVideo();
    if (!sprites || !video)
        return;
    dcGameLayer* layer = dcGameLayer::Get();
    // Without a game layer the table takes the race layout.
    const int32_t kind = layer ? layer->gameKind : 0;
    if (dcFont* header = LayerFont(kHeaderSize))
        for (const Cell& cell : HeaderCells(kind))
            sprites->DrawTextAligned(cell.text, header, kAnchor, {cell.x, kHeaderY}, kAnchor, kWhite, dcGUIShader(),
                                     false);
    if (dcFont* font = LayerFont(kRowSize))
        for (size_t i = 0; i < rows.size(); ++i) {
            // The first row stands at 200 and the fourth at 260.
            const float y = kFirstRowY + kRowStep * static_cast<float>(i);
            for (const Cell& cell : RowCells(kind, static_cast<int32_t>(i) + 1, rows[i]))
                sprites->DrawTextAligned(cell.text, font, kAnchor, {cell.x, y}, kAnchor, kWhite, dcGUIShader(), false);
        }
    // The cursor is part of the page, so it comes out of the black with the
    // table.
    dcGUIScreen::DrawCursor();
    if (fade > 0.0f)
        sprites->DrawRect({0.0f, 0.0f, static_cast<float>(video->screenWidth), static_cast<float>(video->screenHeight)},
                          {0.0f, 0.0f, 0.0f, std::min(fade, 1.0f)}, dcGUIShader());
}

// Empty so that no second cursor is drawn over the fade; DrawBackground reaches the real one by
// naming dcGUIScreen.
void dcMPScoreScreen::DrawCursor() {}

void dcShowMPScores(const std::vector<dcMPScoreRow>& rows)
{
    // The screen frees itself in OnPop, since deleteOnPop stays true. The rows are set before the
    // switch because Enter sorts them.
    auto* screen = new dcMPScoreScreen;
    screen->rows = rows;
    dcGetEngine()->SetMLP(screen, true);
}
