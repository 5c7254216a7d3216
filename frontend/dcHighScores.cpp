#include "frontend/dcHighScores.h"

int32_t dcInsertHighScore(std::vector<dcHighScoreEntry>& table, const dcHighScoreEntry& entry)
{
    (void)table;
    (void)entry;
    return -1;
}

dcProgressionStep dcChooseProgression(const dcString& unlockText, dcString* carName)
{
    (void)unlockText;
    (void)carName;
    return dcProgressionStep::NextLevel;
}

dcHighScoreScreen::dcHighScoreScreen() : dcGUIScreen("HighScores", dcString::FromChars("HighScores.DCT"))
{
}

dcHighScoreScreen::~dcHighScoreScreen() = default;

void dcHighScoreScreen::InsertEntry(const dcHighScoreEntry& entry)
{
    (void)entry;
}

void dcHighScoreScreen::Input()
{
}

void dcHighScoreScreen::Enter()
{
    dcGUIScreen::Enter();
}

void dcHighScoreScreen::DrawBackground()
{
    dcGUIScreen::DrawBackground();
}

void dcShowHighScores(const dcHighScoreEntry& entry)
{
    (void)entry;
}

void dcInstallConfigHooks()
{
}
