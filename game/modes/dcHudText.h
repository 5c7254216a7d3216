// Texts of the games' HUDs: fitted to the panels they stand on (cut to a
// width with "..." at the end, or wrapped into lines of a width), and the
// text and rectangle items the HUD builders append. The dashboard strip, the
// cruising street name, the briefing panel and the multiplayer overlay use
// them.
#pragma once

#include "engine/core/dcColor.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"

#include <cstdint>
#include <vector>

class dcFont;
struct dcHudItem;

// The text when it is no wider than `width` in the font; otherwise its
// longest front part that fits followed by "..." (empty when not even that
// fits). Without a font the text as it is.
dcString dcFitText(const dcFont* font, const dcString& text, float width);

// The text in lines no wider than `width`: cut at blanks as the message
// ticker cuts, a word wider than the width cut with dcFitText. Without a
// font the text as one line.
std::vector<dcString> dcWrapText(const dcFont* font, const dcString& text, float width);

// A text item at the place, and a plain rectangle item.
void dcAddHudText(std::vector<dcHudItem>& items, const dcString& text, const dcFont* font, float x, float y,
                  const dcColor& colour);
void dcAddHudRect(std::vector<dcHudItem>& items, const dcRect& rect, const dcColor& colour);
// The game layer's Arial of the size; null without a game layer or a font of
// that size.
dcFont* dcHudArial(int32_t size);
