/*
 * Checks the players' cars against the prop's position on each update, and takes cash, plays a
 * sound and starts a flash for one that is near and fast enough. The flash value links the two
 * halves: Update sets and fades it, OnRender turns it into a white overlay, and while it is
 * nonzero no car is checked.
 */
#include "game/world/dcFlitsPaal.h"

#include "engine/core/dcClassInfo.h"
#include "engine/core/dcEngineMessages.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/world/dcDynamicObject.h"
#include "game/services/dcFrontEndServices.h"
#include "game/services/dcGameMode.h"
#include "game/world/dcWorldHost.h"
#include "game/world/dcWorldCar.h"

#include <algorithm>
#include <cmath>

DC_DEFINE_ENTITY(dcFlitsPaal, dcEntity)

namespace {

// Only the timed fare mission has speed cameras.
bool InFareMission()
{
    static const int32_t fareMission = dcHashName("dcVurnGame");
    const dcGameMode* game = dcGetGameMode();
    return game && game->GetClassId() == fareMission;
}

} // namespace

dcFlitsPaal::dcFlitsPaal(dcDynamicObject* object) : m_object(object)
{
    DC_MESSAGE(dcMsgGameReset, OnGameReset);
    DC_MESSAGE(dcMsgUpdate, Update);
    DC_MESSAGE(dcMsgRender, OnRender);
}

void dcFlitsPaal::OnGameReset() {}

void dcFlitsPaal::Update(float* dtp)
{
    const float dt = dtp ? *dtp : 0.0f;
    dcWorldHost* host = dcGetWorldHost();
    // The fade also runs when the mission ends or the host goes, so a flash already started still
    // dies away.
    if (flash != 0.0f || !host || !m_object || !InFareMission()) {
        flash = std::max(0.0f, flash - kFade * dt);
        return;
    }
    const dcVector3 at = m_object->GetPosition();
    for (int32_t player = 0; player < host->PlayerCount(); ++player) {
        dcWorldCar* car = host->PlayerCar(player);
        if (!car)
            continue;
        dcVector3 position;
        car->GetPosition(position);
        const dcVector3 d = position - at;
        // Squared distances spare a root; the negated test also passes over a car whose position
        // is not a number.
        if (!(dcVec3Dot(d, d) < kRangeSq))
            continue;
        const dcVector3 v = car->GetLinearVelocity();
        if (!(std::sqrt(dcVec3Dot(v, v)) > kSpeed))
            continue;
        int32_t& cash = car->Cash();
        // Cash stops at zero: a player with 30 loses 30, not 50.
        cash = std::max(0, cash - kFine);
        // The loop goes on, so two speeding players in the same update are both fined; the flash
        // blocks checks only from the next update.
        flash = 1.0f;
        if (dcAudioDevice* audio = dcGetEngine()->GetAudio())
            audio->PlaySound3DAsync("Flash.WAV", at, 100.0f, 1000.0f, dcGetSoundEffectsGroup()->GetEffectiveVolume(),
                                    nullptr);
    }
}

void dcFlitsPaal::OnRender(dcRenderParams* params)
{
    if (!params || params->pass != kFlashPass || flash == 0.0f || !params->camera)
        return;
    dcSpriteBatch* sprites = dcGetEngine()->GetSpriteBatch();
    if (!sprites)
        return;
    const dcIntRect& v = params->camera->GetViewport();
    const dcRect rect = {static_cast<float>(v.minX), static_cast<float>(v.minY), static_cast<float>(v.maxX),
                         static_cast<float>(v.maxY)};
    // The high power makes the flash brief to the eye: opacity is 0.5 at flash 1 but about 0.036
    // at 0.9, 0.4 s later.
    sprites->DrawRect(rect, {1.0f, 1.0f, 1.0f, 0.5f * std::pow(flash, 25.0f)}, dcSpriteBatch::AlphaShader());
}
