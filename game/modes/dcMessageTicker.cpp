/*
 * Queues message lines and lets them run out one by one, with m_timer counting for the front line
 * only. AddText wraps a text to the HUD font and passes each piece to Add; OnUpdate drops the
 * front line when its time is up. The current ticker is kept in g_ticker, which Get and Find
 * return only if the game layer's present scene still holds it.
 */
#include "game/modes/dcMessageTicker.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcScene.h"
#include "engine/render/dcFont.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorldMessages.h"

namespace {

constexpr float kFirstLine = 6.0f;
constexpr float kNextLine = 4.0f;

dcMessageTicker* g_ticker = nullptr;

} // namespace

DC_DEFINE_ENTITY(dcMessageTicker, dcEntity)

dcMessageTicker::dcMessageTicker()
{
    DC_MESSAGE(dcMsgUpdate, OnUpdate);
    DC_MESSAGE(dcMsgGameReset, OnGameReset);
}

dcMessageTicker::~dcMessageTicker()
{
    if (m_owner)
        m_owner->DropPart(this);
    // A newer ticker may already have taken the pointer, which must then stay.
    if (g_ticker == this)
        g_ticker = nullptr;
}

dcMessageTicker* dcMessageTicker::Get()
{
    dcGameLayer* layer = dcGameLayer::Get();
    dcScene* scene = layer ? layer->GetScene() : nullptr;
    if (!scene)
        return nullptr;
    // One that was destroyed (a game reset) has left the scene.
    if (g_ticker && scene->Find(g_ticker->GetInstanceId()) == g_ticker)
        return g_ticker;
    auto* ticker = new dcMessageTicker;
    // The owner is set only after this succeeds, so deleting a refused ticker does not call
    // DropPart.
    if (!scene->Add(ticker)) {
        delete ticker;
        return nullptr;
    }
    // Not left behind, nor found again, when the layer goes without a reset.
    ticker->m_owner = layer;
    layer->AdoptPart(ticker);
    g_ticker = ticker;
    return ticker;
}

dcMessageTicker* dcMessageTicker::Find()
{
    dcGameLayer* layer = dcGameLayer::Get();
    dcScene* scene = layer ? layer->GetScene() : nullptr;
    return g_ticker && scene && scene->Find(g_ticker->GetInstanceId()) == g_ticker ? g_ticker : nullptr;
}

std::vector<dcString> dcMessageTicker::SplitLines(const dcString& text, float maxWidth,
                                                  const std::function<float(const dcString&)>& width)
{
    std::vector<dcString> lines;
    dcString rest = text;
    while (true) {
        if (width(rest) < maxWidth || rest.FindChar(' ') >= rest.Length()) {
            lines.push_back(rest);
            return lines;
        }
        int32_t cut = -1;
        // Blanks are tried from the right, and cut ends at the first one if no front part fits. At
        // one unit a letter and a width of 8, "take the next left" becomes "take the", "next" and
        // "left".
        for (int32_t n = 1;; ++n) {
            const int32_t blank = rest.FindCharReverse(' ', n);
            if (blank < 0)
                break;
            cut = blank;
            if (width(rest.Substring(0, blank)) <= maxWidth)
                break;
        }
        lines.push_back(rest.Substring(0, cut));
        rest = rest.Mid(cut + 1);
    }
}

void dcMessageTicker::AddText(int32_t tag, const dcString& text)
{
    dcGameLayer* layer = dcGameLayer::Get();
    const dcFont* font = layer ? layer->Fonts().Hud(10) : nullptr;
    if (!font) {
        Add(tag, text);
        return;
    }
    for (const dcString& line : SplitLines(text, kLineWidth, [font](const dcString& s) { return font->GetTextWidth(s); }))
        Add(tag, line);
}

void dcMessageTicker::Add(int32_t tag, const dcString& text)
{
    // Only an empty queue sets the first line's time; adding to a running one leaves the front
    // line's remaining time alone.
    if (m_lines.empty())
        m_timer = kFirstLine;
    m_lines.push_back({tag, text});
}

void dcMessageTicker::OnUpdate(float* dt)
{
    if (m_lines.empty())
        return;
    m_timer -= *dt;
    if (m_timer <= 0.0f) {
        m_lines.erase(m_lines.begin());
        m_timer = kNextLine;
    }
}
