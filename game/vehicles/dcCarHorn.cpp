/*
 * Sounds a car's horn or, for police types, a siren with flashing halos. The button handlers only
 * send an on or off record, and the matching Start or Stop sets `active`, which the next button
 * event is judged by. The siren adds particles placed from its type's police lights and fades them
 * in and out in Update. dcMakeCarHorn picks which of the two a car gets.
 */
#include "game/vehicles/dcCarHorn.h"

#include "engine/core/dcMathUtil.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcSoundVoice.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarType.h"
#include "game/services/dcFrontEndServices.h"
#include "game/particles/dcParticle.h"

#include <algorithm>

dcCarHorn::dcCarHorn(const dcString& soundName) : m_soundName(soundName)
{
    MakeVoice(soundName.c_str());
}

dcCarHorn::~dcCarHorn() = default;

void dcCarHorn::Attach(dcCar* newCar)
{
    if (!newCar)
        Stop();
    car = newCar;
}

void dcCarHorn::OnTrigger(bool down, bool)
{
    if (!down && active)
        SendOff();
    else if (down && !active)
        SendOn();
}

void dcCarHorn::Update(float)
{
    FollowCar();
}

void dcCarHorn::Start()
{
    if (dcSoundVoice* voice = LiveVoice()) {
        FollowCar();
        voice->Play(true);
    }
    // Set even without a live voice, so the on/off state stays right on a machine that has no
    // sound.
    active = true;
}

void dcCarHorn::Stop()
{
    StopVoice();
    active = false;
}

dcPoliceSiren::dcPoliceSiren(const dcString& soundName)
    : dcCarHorn(soundName), m_emitter(std::make_unique<dcParticleEmitter>(0))
{
}

dcPoliceSiren::~dcPoliceSiren()
{
    // The halo particles point at textures this object owns, so they are killed before the members
    // are destroyed.
    DropHalos();
}

void dcPoliceSiren::DropHalos()
{
    for (dcSirenHalo& halo : halos)
        if (halo.halo)
            m_emitter->Kill(halo.halo);
    halos.clear();
}

void dcPoliceSiren::Attach(dcCar* newCar)
{
    if (!newCar) {
        Stop();
        car = nullptr;
        return;
    }
    car = newCar;
    Video* video = dcGetEngine() ? dcGetEngine()->GetVideo() : nullptr;
    // Loaded on the first attach that finds a video device; later attaches reuse them.
    if (video && !m_textures[0]) {
        m_textures[0].reset(video->GetTexture(dcString::FromChars("halo_copred.DCT")));
        m_textures[1].reset(video->GetTexture(dcString::FromChars("halo_copblue.DCT")));
    }
    // Attaching again replaces the old halos instead of stacking new ones on them.
    DropHalos();
    const dcCarType* type = car->GetCarType();
    if (!type)
        return;
    for (const dcCopLight& light : type->copLights) {
        dcSirenHalo halo;
        halo.position = light.position;
        halo.halo = m_emitter->Spawn(dcParticleEmitter::kMakeNew);
        if (halo.halo) {
            halo.halo->texture = m_textures[light.colour == 0 ? 0 : 1].get();
            const float l = light.length;
            // A square centred on the light: length 4 gives a corner at -2, -2 and a size of 4 by
            // 4.
            halo.halo->quads.assign(1, dcParticleQuad{0.0f, 0.0f, 1.0f, 1.0f, -l / 2.0f, -l / 2.0f, l, l});
            halo.halo->UpdateRadius();
        }
        // Kept even when no particle could be made, hence the null checks on halo.halo.
        halos.push_back(halo);
    }
}

void dcPoliceSiren::OnTrigger(bool, bool pressed)
{
    if (!pressed)
        return;
    if (active)
        SendOff();
    else
        SendOn();
}

void dcPoliceSiren::Start()
{
    const float r = dcRandomFloat(0.0f, 1.0f);
    if (dcSoundVoice* voice = LiveVoice()) {
        // A random place in the wail, so that two sirens do not sound as one.
        voice->Seek(r * voice->Length());
        FollowCar();
        voice->Play(true);
    }
    // Neighbouring lights start one phase unit apart, so with r = 0.3 they begin at 0.3, 1.3, 2.3.
    for (size_t i = 0; i < halos.size(); ++i)
        halos[i].phase = r + static_cast<float>(i);
    active = true;
}

void dcPoliceSiren::Update(float dt)
{
    for (dcSirenHalo& halo : halos)
        halo.phase += 8.0f * dt;
    // Done before the fade, so the lights of a wrecked car begin to dim in this same update.
    if (car && car->health == 0.0f && active)
        Stop();
    // Full after about 1/6 s, dark after 1/4 s: a step of 0.05 s adds 0.3 or takes off 0.2.
    fade = active ? std::min(1.0f, fade + 6.0f * dt) : std::max(0.0f, fade - 4.0f * dt);
    m_emitter->Update(dt);
    FollowCar();
}

dcCarHorn* dcMakeCarHorn(const dcCarType& type)
{
    const dcString sound = dcFormat("Vehicles\\%s\\Horn.wav", type.fileName.c_str());
    // A copy: upper-casing works in place on every handle of the record.
    dcString upper = dcString::FromChars(type.fileName.c_str());
    upper.ToUpper();
    // The test ignores case: "police_van" becomes "POLICE_VAN" and gets a siren, while the sound
    // path keeps the name as written.
    if (dcString::StartsWith(upper, dcString::FromChars("POLICE")))
        return new dcPoliceSiren(sound);
    return new dcCarHorn(sound);
}
