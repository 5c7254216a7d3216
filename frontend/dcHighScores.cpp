/*
 * Ranks a finished game's score in the configuration's table, lets the player type a name into the
 * new row, then leads on to whatever follows the level. dcShowHighScores clears the shared screen,
 * inserts the entry and switches to it; Enter then connects the typed text to the input device.
 * Input copies that text into the table until a key ends the typing and saves the configuration.
 * From then on a confirm key or Escape calls dcContinueProgression, where the level's text chooses
 * between an unlock, the end screen and the next level.
 */
#include "frontend/dcHighScores.h"

#include "engine/gui/dcGUIShared.h"
#include "engine/input/dcInputDevice.h"
#include "engine/render/dcFont.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "frontend/dcConfigFile.h"
#include "frontend/dcEndScreen.h"
#include "frontend/dcMainMenu.h"
#include "frontend/dcProgression.h"
#include "game/layer/dcGameLayer.h"
#include "game/services/dcGameServices.h"

#include <cmath>
#include <memory>

namespace {

constexpr int32_t kAnchor = 9;
// Left edges of rank, player, car, level, cash and ratio, in the order DrawBackground fills them.
constexpr float kColumns[6] = {50.0f, 130.0f, 290.0f, 440.0f, 540.0f, 680.0f};
constexpr dcColor kWhite = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr dcColor kRed = {1.0f, 0.0f, 0.0f, 1.0f};

// Whether the new entry goes before the one already listed.
bool Beats(const dcHighScoreEntry& n, const dcHighScoreEntry& e)
{
    if (n.cash != e.cash)
        return n.cash > e.cash;
    if (n.ratio != e.ratio)
        return n.ratio > e.ratio;
    // Equal counts as beating, so a new entry goes above an older one with the same values.
    return n.level >= e.level;
}

void DrawCell(dcSpriteBatch* sprites, dcFont* font, const dcString& text, int32_t column, float y,
              const dcColor& colour)
{
    sprites->DrawTextAligned(text, font, kAnchor, {kColumns[column], y}, kAnchor, colour, dcGUIShader(), false);
}

// Held for the run and deleted by dcDeleteHighScoreScreens while the
// devices live, never by the program's exit.
std::unique_ptr<dcHighScoreScreen>& Instance()
{
    static auto* screen = new std::unique_ptr<dcHighScoreScreen>;
    return *screen;
}

} // namespace

// Expects the table best first, as the scan stops at the first row the entry beats. With cash 500,
// 300 and 100 listed, a new 400 goes to row 1; one that beats nobody goes to the end.
int32_t dcInsertHighScore(std::vector<dcHighScoreEntry>& table, const dcHighScoreEntry& entry)
{
    const auto oldCount = static_cast<int32_t>(table.size());
    int32_t row = oldCount;
    for (int32_t i = 0; i < oldCount; ++i)
        if (Beats(entry, table[static_cast<size_t>(i)])) {
            row = i;
            break;
        }
    table.insert(table.begin() + row, entry);
    if (table.size() > static_cast<size_t>(dcHighScoreLimit))
        table.resize(static_cast<size_t>(dcHighScoreLimit));
    // A row at or past the limit means the resize has just cut off the new entry itself.
    return row < dcHighScoreLimit ? row : -1;
}

dcProgressionStep dcChooseProgression(const dcString& unlockText, dcString* carName)
{
    // A copy of its own: upper-casing works in place on the record.
    dcString text = unlockText.Clone();
    text.ToUpper();
    if (dcString::StartsWith(text, dcString::FromChars("UNLOCK"))) {
        // Skips the six letters of the word and one separator: "Unlock Van" gives "VAN", in
        // capitals because the whole copy was raised.
        if (carName)
            *carName = text.Mid(7);
        return dcProgressionStep::Unlock;
    }
    if (dcString::StartsWith(text, dcString::FromChars("END")))
        return dcProgressionStep::End;
    return dcProgressionStep::NextLevel;
}

void dcContinueProgression()
{
    const int32_t level = dcGetConfig().currentLevel;
    // Each level has a block of 100 text ids, counted from level 1: level 1 reads 9990040, level 3
    // reads 9990240.
    const dcString& text = *dcGetEngine()->GetText(9990000 + 100 * (level - 1) + 40);
    dcString carName;
    switch (dcChooseProgression(text, &carName)) {
    case dcProgressionStep::Unlock:
        dcShowUnlockScreen(carName);
        return;
    case dcProgressionStep::End:
        dcShowEndScreen();
        return;
    case dcProgressionStep::NextLevel:
        dcStartLevelOrEnd(level);
        return;
    }
}

dcHighScoreScreen::dcHighScoreScreen() : dcGUIScreen("HighScores", dcString::FromChars("HighScores.DCT"))
{
    // The target points into this object, so the device must let go of it before the screen is
    // destroyed.
    m_target.text = &typedName;
    m_target.caret = 0;
}

dcHighScoreScreen::~dcHighScoreScreen()
{
    StopTyping();
}

void dcHighScoreScreen::Reset()
{
    StopTyping();
    typedName = dcString::MakeEmpty();
    entryRow = -1;
    highlightRow = -1;
}

void dcHighScoreScreen::InsertEntry(const dcHighScoreEntry& entry)
{
    // Stays -1 when the score did not make the table; Enter then asks for no name.
    entryRow = dcInsertHighScore(dcGetConfig().highScores, entry);
}

void dcHighScoreScreen::StopTyping()
{
    // Makes repeated calls harmless: Reset, Leave, Input and the destructor all come here, and the
    // target is removed once for each push.
    if (!m_typing)
        return;
    if (dcInputDevice* input = dcGUIInput())
        input->RemoveTextTarget(&m_target);
    m_typing = false;
}

// Looked up anew at each use rather than kept, since inserting into the vector can move its
// entries.
dcHighScoreEntry* dcHighScoreScreen::TypedEntry()
{
    std::vector<dcHighScoreEntry>& table = dcGetConfig().highScores;
    if (entryRow < 0 || static_cast<size_t>(entryRow) >= table.size())
        return nullptr;
    return &table[static_cast<size_t>(entryRow)];
}

void dcHighScoreScreen::Enter()
{
    dcGUIScreen::Enter();
    // Kept apart from entryRow, which goes back to -1 when the name is done, so the new row stays
    // red afterwards.
    highlightRow = entryRow;
    dcSetResumeItem(0);
    if (entryRow == -1)
        return;
    typedName = dcString::MakeEmpty();
    m_target.caret = 0;
    if (dcHighScoreEntry* entry = TypedEntry())
        entry->playerName = typedName;
    if (dcInputDevice* input = dcGUIInput()) {
        input->PushTextTarget(&m_target);
        m_typing = true;
    }
}

void dcHighScoreScreen::Leave()
{
    // The device must not type into a screen that is not shown.
    StopTyping();
    dcGUIScreen::Leave();
}

void dcHighScoreScreen::Input()
{
    if (entryRow != -1) {
        dcFont* font = dcGUIDefaultFont();
        // Takes one character off per call while the name is too wide, and pulls the caret back so
        // it never lies past the end. Done before the copy below, so the table gets the shortened
        // name.
        if (font && typedName.Length() > 0 && font->GetTextWidth(typedName) > NameWidthLimit) {
            typedName.Resize(typedName.Length() - 1);
            if (m_target.caret > typedName.Length())
                m_target.caret = typedName.Length();
        }
        // The device edits its own copy of a shared text: the table follows.
        if (dcHighScoreEntry* entry = TypedEntry())
            entry->playerName = typedName;
        if (dcGUIPressed(28) || dcGUIPressed(156)) {
            StopTyping();
            // With no row left to type in, later calls take the path below that leaves the screen;
            // the return keeps this key press from doing so at once.
            entryRow = -1;
            dcSaveConfig();
        }
        return;
    }
    if (dcIsConfirmKeyDown() || dcGUIPressed(1))
        dcContinueProgression();
}

void dcHighScoreScreen::DrawBackground()
{
    dcGUIScreen::DrawBackground();
    dcSpriteBatch* sprites = dcGUISprites();
    dcFont* font = dcGUIDefaultFont();
    if (!sprites || !font)
        return;
    for (int32_t c = 0; c < 6; ++c)
        DrawCell(sprites, font, *dcGetEngine()->GetText(1000 + c), c, 100.0f, kWhite);
    const std::vector<dcHighScoreEntry>& table = dcGetConfig().highScores;
    for (size_t i = 0; i < table.size(); ++i) {
        const dcHighScoreEntry& e = table[i];
        const auto row = static_cast<int32_t>(i);
        // Row 0 is drawn at 125, row 4 at 205.
        const float y = 125.0f + 20.0f * static_cast<float>(row);
        const dcColor& colour = row == highlightRow ? kRed : kWhite;
        DrawCell(sprites, font, dcFormat("%d", row + 1), 0, y, colour);
        DrawCell(sprites, font, e.playerName, 1, y, colour);
        DrawCell(sprites, font, e.carName, 2, y, colour);
        DrawCell(sprites, font, dcFormat("%d", e.level), 3, y, colour);
        DrawCell(sprites, font, dcFormat("%d", e.cash), 4, y, colour);
        DrawCell(sprites, font, dcFormat("%.2f", static_cast<double>(e.ratio)), 5, y, colour);
        // The sine is positive for half of each cycle, so the underscore blinks, on and off for
        // about 0.31 of `time` each. It sits after the name's last character, wherever the caret
        // is.
        if (row == entryRow && std::sin(10.0f * time) >= 0.0f) {
            const float x = kColumns[1] + font->GetTextWidth(e.playerName);
            sprites->DrawTextAligned(dcString::FromChars("_"), font, kAnchor, {x, y}, kAnchor, colour, dcGUIShader(),
                                     false);
        }
    }
}

dcHighScoreScreen* dcGetHighScoreScreen()
{
    std::unique_ptr<dcHighScoreScreen>& screen = Instance();
    if (!screen)
        screen = std::make_unique<dcHighScoreScreen>();
    return screen.get();
}

void dcShowHighScores(const dcHighScoreEntry& entry)
{
    dcHighScoreScreen* screen = dcGetHighScoreScreen();
    // Reset must precede the insertion, as it sets entryRow to -1, and both must precede the
    // switch, as Enter reads entryRow to decide whether to take typing.
    screen->Reset();
    screen->InsertEntry(entry);
    dcGetEngine()->SwitchMLP(screen, true);
}

void dcDeleteHighScoreScreens()
{
    // Destroying the screen also takes its text target off the input device if a name was still
    // being typed.
    Instance().reset();
    dcDeleteEndScreen();
}

void dcInstallConfigHooks()
{
    dcFrontEndHooks& hooks = dcGetFrontEndHooks();
    hooks.saveConfig = dcSaveConfig;
    hooks.showHighScores = dcShowHighScores;
}
