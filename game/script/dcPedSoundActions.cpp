// What the pedestrian, sound and text nodes do when fired.
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/dcAnimation.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/script/dcActionTriggers.h"
#include "game/script/dcEntityQuery.h"
#include "game/script/dcScriptHooks.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorldMessages.h"
#include "game/world/dcWorldObject.h"

#include <cstdlib>

namespace {

// A null result is how the code below recognises an entity that has gone.
dcEntity* Lookup(dcScene* scene, int32_t id)
{
    return id != 0 && scene ? scene->Find(id) : nullptr;
}

} // namespace

dcCreatePed::dcCreatePed()
{
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
    DC_MESSAGE(dcMsgGetTriggerTarget, OnGetTargets);
    DC_MESSAGE(dcMsgTriggerRender, OnRender);
    DC_MESSAGE(dcMsgSerializeLoad, Load);
    DC_MESSAGE(dcMsgSerializeSave, Save);
}

dcCreatePed::~dcCreatePed() = default;

void dcCreatePed::OnFire(int32_t*)
{
    if (!enabled)
        return;
    const dcScriptHooks& h = dcGetScriptHooks();
    if (!h.findPedType || !h.pedTypeName || !h.spawnScriptPed) {
        dcLogMissingHook("dcCreatePed", "pedestrians");
        return;
    }
    // An unknown type ends the firing here, so the node's targets are not fired either.
    const dcPedType* type = h.findPedType(pedType);
    if (!type)
        return;
    // A type named A with the animation B gives the file Pedestrians\A\B. With an empty name
    // m_animation stays null, and the spawn hook is given that null.
    if (!m_animation && animationName.Length() > 0) {
        const dcString file = dcFormat("Pedestrians\\%s\\%s", h.pedTypeName(type).c_str(), animationName.c_str());
        m_animation = std::make_shared<dcAnimation>(file, true);
    }
    dcScene* scene = GetScene();
    std::vector<int32_t> path;
    QueryTargets(scene, pathSource, path);
    // The last id of the answer is the destination; an empty answer gives 0.
    const int32_t destination = path.empty() ? 0 : path.back();
    dcEntity* ped = h.spawnScriptPed(type, m_animation, position, orientation, destination);
    if (!ped)
        return;
    // The message carries a bare pointer; this node's m_animation keeps the animation alive while
    // the pedestrian handles it.
    dcPedScriptMessage script = {scriptState, m_animation.get(), keptFloats[0], keptFloats[1]};
    ped->HandleMessage(dcMsgPedScript, &script, sizeof(script), 0);
    // Recorded before Fire, so a node fired from here that asks for this node's targets already
    // finds the new pedestrian, as the last id.
    madePeds.push_back(ped->GetInstanceId());
    Fire();
}

void dcCreatePed::Destroy(void* payload)
{
    if (dcScene* scene = GetScene())
        for (int32_t id : madePeds)
            scene->DestroyById(id);
    dcTrigger::Destroy(payload);
}

void dcCreatePed::OnGetTargets(std::vector<int32_t>* out)
{
    dcScene* scene = GetScene();
    // Ids that no longer resolve are dropped for good before answering: {4, 7, 9} with 7 gone
    // becomes {4, 9}. Without a scene no id resolves and the list is emptied.
    std::erase_if(madePeds, [scene](int32_t id) { return !Lookup(scene, id); });
    *out = madePeds;
}

void dcCreatePed::OnRender(void* params)
{
    const dcScriptHooks& h = dcGetScriptHooks();
    // Drawing needs only the type and the placing, so it works before any pedestrian has been
    // made.
    if (!params || !h.findPedType || !h.renderPedType)
        return;
    if (const dcPedType* type = h.findPedType(pedType))
        h.renderPedType(type, dcPlacingMatrix(position, orientation), static_cast<dcRenderParams*>(params)->pass);
}

dcCreateSound::dcCreateSound()
{
    DC_MESSAGE(dcMsgUpdate, OnUpdate);
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
    DC_MESSAGE(dcMsgGetTriggerSound, OnGetSound);
    DC_MESSAGE(dcMsgSerializeLoad, Load);
    DC_MESSAGE(dcMsgSerializeSave, Save);
}

// A node deleted without "dcTriggerDestroy" (its scene torn down) still
// stops its loop.
dcCreateSound::~dcCreateSound()
{
    StopVoice();
}

// m_voice and m_device are bare pointers to objects that can go away on their own. The code that
// uses the kept voice gets it through this check, which clears both together once the voice is
// gone.
dcSoundVoice* dcCreateSound::GetVoice()
{
    if (m_voice && !dcSoundEffectAlive(m_device, m_voice)) {
        m_voice = nullptr;
        m_device = nullptr;
    }
    return m_voice;
}

void dcCreateSound::StopVoice()
{
    // A voice returned by GetVoice means m_device is still set. Both are cleared afterwards, so
    // the second call, from the destructor after Destroy, finds nothing to stop.
    if (dcSoundVoice* voice = GetVoice())
        m_device->DestroyVoice(voice);
    m_voice = nullptr;
    m_device = nullptr;
}

void dcCreateSound::OnFire(int32_t* sender)
{
    const int32_t from = *sender;
    dcStringArray names;
    dcFindFiles(names, soundPattern, true, false);
    dcAudioDevice* audio = dcGetEngine()->GetAudio();
    // The count is tested before it serves as the divisor below. With three names, a random value
    // of 7 picks index 1. When no file matches, a voice kept from an earlier firing plays on.
    if (names.Count() > 0 && audio) {
        const dcString& name = names[std::rand() % names.Count()];
        dcVolumeGroup* effects = dcGetSoundEffectsGroup();
        if (keepVoice) {
            // The node keeps one voice: the old loop would play on unreachable.
            StopVoice();
            dcSoundVoice* voice = audio->PlaySound(name, positional, false);
            if (voice) {
                if (positional) {
                    // The offset serves as a world position at first. OnUpdate replaces it once a
                    // carrier answers; with carrierSource 0 it stays.
                    voice->Set3DPosition(offset);
                    voice->SetRange(nearDistance, farDistance);
                }
                effects->AddMember(voice);
                voice->Play(true);
                m_voice = voice;
                m_device = audio;
            }
        } else if (positional) {
            // The group's volume is read once, at this call, whereas a kept voice becomes a member
            // of the group. The node holds no pointer to this sound and cannot stop it later.
            audio->PlaySound3DAsync(name, offset, nearDistance, farDistance, effects->GetEffectiveVolume(), nullptr);
        } else {
            audio->PlaySoundAsync(name, effects->GetEffectiveVolume(), nullptr);
        }
    }
    // Reached even when no sound was found or there is no audio device, so the script chain goes
    // on.
    Relay(from);
}

void dcCreateSound::OnUpdate(float*)
{
    dcSoundVoice* voice = GetVoice();
    if (!voice || carrierSource == 0)
        return;
    dcScene* scene = GetScene();
    std::vector<int32_t> answer;
    // Without an answer the voice stays at its last position.
    if (!QueryTargets(scene, carrierSource, answer) || answer.empty())
        return;
    dcOrientationReply carrier;
    // The offset turns with the carrier. For an unturned carrier at (100, 0, 0) and the offset (0,
    // 2, 0) the voice is placed at (100, 2, 0).
    if (dcSendOrientationQuery(scene, answer.back(), &carrier))
        voice->Set3DPosition(carrier.position + dcVec3TransformNormal(offset, dcQuatToMatrix(carrier.orientation)));
}

void dcCreateSound::OnGetSound(dcSoundVoice** out)
{
    *out = GetVoice();
    // If the pointer were kept, StopVoice could destroy a voice that now belongs to the asker.
    m_voice = nullptr;
    m_device = nullptr;
}

void dcCreateSound::Destroy(void* payload)
{
    StopVoice();
    dcTrigger::Destroy(payload);
}

dcDestroySound::dcDestroySound()
{
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
}

void dcDestroySound::OnFire(int32_t*)
{
    dcScene* scene = GetScene();
    // The loop runs over a copy, so a handler that changes this node's targets cannot invalidate
    // the iteration.
    const std::vector<int32_t> asked = targets;
    for (int32_t target : asked) {
        dcEntity* e = Lookup(scene, target);
        // Starts as null, so a target that answers but has no voice to give is skipped below.
        dcSoundVoice* voice = nullptr;
        if (!e || !e->HandleMessage(dcMsgGetTriggerSound, &voice, sizeof(voice), 0) || !voice)
            continue;
        // The maker handed it over only while its device is the engine's.
        if (dcAudioDevice* audio = dcGetEngine()->GetAudio())
            audio->DestroyVoice(voice);
    }
}

dcCreateTextMessage::dcCreateTextMessage()
{
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
    DC_MESSAGE(dcMsgSerializeLoad, Load);
    DC_MESSAGE(dcMsgSerializeSave, Save);
}

int32_t dcCreateTextMessage::Key() const
{
    return absoluteKey ? textKey : dcLevelTextKey(textKey);
}

void dcCreateTextMessage::OnFire(int32_t* sender)
{
    const int32_t from = *sender;
    // A missing hook is only logged; the relay below still runs.
    if (const auto show = dcGetScriptHooks().showMessage)
        show(0, Key());
    else
        dcLogMissingHook("dcCreateTextMessage", "game mode");
    Relay(from);
}
