// Texts of the single-player HUD fitted to the panels they stand on: cut to
// a width with "..." at the end, or wrapped into lines of a width. The
// dashboard strip, the cruising street name and the briefing panel use them.
#pragma once

#include "engine/core/dcString.h"

#include <vector>

class dcFont;

// The text when it is no wider than `width` in the font; otherwise its
// longest front part that fits followed by "..." (empty when not even that
// fits). Without a font the text as it is.
dcString dcFitText(const dcFont* font, const dcString& text, float width);

// The text in lines no wider than `width`: cut at blanks as the message
// ticker cuts, a word wider than the width cut with dcFitText. Without a
// font the text as one line.
std::vector<dcString> dcWrapText(const dcFont* font, const dcString& text, float width);
