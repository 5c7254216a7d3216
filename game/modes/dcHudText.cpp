/*
 * Fits HUD texts to a pixel width and appends text and rectangle items to a HUD list. Wrapping
 * lets the message ticker split the text, then passes each line through dcFitText, so a word too
 * long for its line is shortened.
 */
#include "game/modes/dcHudText.h"

#include "engine/render/dcFont.h"
#include "game/modes/dcMessageTicker.h"
#include "game/vehicles/dcDriver.h"
#include "game/layer/dcGameLayer.h"

#include <string>

dcString dcFitText(const dcFont* font, const dcString& text, float width)
{
    if (!font || font->GetTextWidth(text) <= width)
        return text;
    const dcString dots = dcString::FromChars("...");
    // The dots are paid for first: with a width of 100 and dots 9 wide, the text itself gets 91.
    const float room = width - font->GetTextWidth(dots);
    if (room < 0.0f)
        return dcString::MakeEmpty();
    int32_t keep = font->GetFitIndex(text, room, 0, text.Length());
    // Never part a colour code from its caret.
    if (keep > 0 && text[keep - 1] == '^')
        --keep;
    // Blanks at the cut are dropped, so "Main Street" cut after "Main " reads "Main..." and not
    // "Main ...".
    std::string cut(text.Substring(0, keep).TrimRight().c_str());
    cut += "...";
    return dcString::FromBytes(cut.data(), static_cast<int32_t>(cut.size()));
}

std::vector<dcString> dcWrapText(const dcFont* font, const dcString& text, float width)
{
    if (!font)
        return {text};
    std::vector<dcString> lines =
        dcMessageTicker::SplitLines(text, width, [font](const dcString& s) { return font->GetTextWidth(s); });
    for (dcString& line : lines)
        line = dcFitText(font, line, width);
    return lines;
}

void dcAddHudText(std::vector<dcHudItem>& items, const dcString& text, const dcFont* font, float x, float y,
                  const dcColor& colour)
{
    dcHudItem item;
    item.kind = dcHudItem::kText;
    item.text = text;
    item.font = font;
    item.at = {x, y};
    item.colour = colour;
    items.push_back(item);
}

void dcAddHudRect(std::vector<dcHudItem>& items, const dcRect& rect, const dcColor& colour)
{
    dcHudItem item;
    item.kind = dcHudItem::kRect;
    item.rect = rect;
    item.colour = colour;
    items.push_back(item);
}

dcFont* dcHudArial(int32_t size)
{
    dcGameLayer* layer = dcGameLayer::Get();
    return layer ? layer->Fonts().Arial(size) : nullptr;
}
