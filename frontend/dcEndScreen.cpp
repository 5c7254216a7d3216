#include "frontend/dcEndScreen.h"

dcEndScreen::dcEndScreen() : dcGUIScreen("EndScreen", dcString::FromChars("End.DCT"))
{
}

void dcEndScreen::Input()
{
    dcGUIScreen::Input();
}

void dcEndScreen::Update()
{
    dcGUIScreen::Update();
}

void dcEndScreen::DrawBackground()
{
    dcGUIScreen::DrawBackground();
}
