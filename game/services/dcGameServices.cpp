/*
 * Holds the hooks and the effects maker for the game layer to fetch, and caches the answer to the
 * blood switch.
 */
#include "game/services/dcGameServices.h"

#include "engine/runtime/dcEngine.h"

#include <cstring>

namespace {

dcGameEffectsMaker g_effectsMaker = nullptr;

} // namespace

dcFrontEndHooks& dcGetFrontEndHooks()
{
    static dcFrontEndHooks hooks;
    return hooks;
}

void dcSetGameEffectsMaker(dcGameEffectsMaker maker)
{
    g_effectsMaker = maker;
}

dcGameEffectsMaker dcGetGameEffectsMaker()
{
    return g_effectsMaker;
}

namespace {

int8_t g_noBlood = -1;

} // namespace

bool dcNoBlood()
{
    // -1 means not looked up yet. A missing text is cached as 0, so it is not searched for again
    // until dcForgetNoBlood.
    if (g_noBlood < 0) {
        const dcString* text = dcGetEngine()->GetText(666);
        g_noBlood = text && std::strcmp(text->c_str(), "No blood") == 0 ? 1 : 0;
    }
    return g_noBlood == 1;
}

void dcForgetNoBlood()
{
    g_noBlood = -1;
}
