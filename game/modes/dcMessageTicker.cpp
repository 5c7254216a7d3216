#include "game/modes/dcMessageTicker.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcScene.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "game/world/dcGameLayer.h"
#include "game/world/dcWorldMessages.h"

namespace {

constexpr float kFirstLine = 6.0f;
constexpr float kNextLine = 4.0f;
constexpr int32_t kTickerPass = 31;

dcMessageTicker* g_ticker = nullptr;

} // namespace

DC_DEFINE_ENTITY(dcMessageTicker, dcEntity)

dcMessageTicker::dcMessageTicker()
{
    DC_MESSAGE(dcMsgUpdate, OnUpdate);
    DC_MESSAGE(dcMsgRender, OnRender);
    DC_MESSAGE(dcMsgGameReset, OnGameReset);
}

dcMessageTicker::~dcMessageTicker()
{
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
    if (!scene->Add(ticker)) {
        delete ticker;
        return nullptr;
    }
    g_ticker = ticker;
    return ticker;
}

void dcMessageTicker::Add(int32_t tag, const dcString& text)
{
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

void dcMessageTicker::OnRender(void* params)
{
    if (m_lines.empty() || !params || static_cast<dcRenderParams*>(params)->pass != kTickerPass)
        return;
    dcEngine* engine = dcGetEngine();
    if (dcSpriteBatch* sprites = engine->GetSpriteBatch(); sprites && engine->GetFont())
        sprites->DrawText(m_lines.front().text, engine->GetFont(), {15.0f, 30.0f}, {1.0f, 1.0f, 1.0f, 1.0f},
                          dcSpriteBatch::AlphaShader(), true);
}
