/*
 * Runs a character as an upright physics box with an animated skeleton and a voice. SetAnimations
 * and SetVoice supply the parts, PlaceAt puts the box in the world and registers for physics
 * steps, and RemoveFromScene undoes the registration. SetSteer turns input into a clip number,
 * UpdateSteerAnim starts the clip when it changes, and OnStep advances the skeleton and the
 * gesture timer.
 */
#include "game/vehicles/dcCharacter.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "engine/render/dcAnimation.h"
#include "engine/render/dcSkeleton.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/script/dcScriptMessages.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorld.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>
#include <cstdlib>

DC_DEFINE_ENTITY(dcCharacter, dcEntity)

namespace {

// The walking clip by direction (rows 1, 0, -1) and turn (columns -1, 0, 1).
constexpr int32_t kSteerTable[3][3] = {
    {13, 9, 14},
    {11, 0, 12},
    {15, 9, 16},
};

dcPhysicsWorld* GamePhysics()
{
    dcGameLayer* layer = dcGameLayer::Get();
    return layer ? &layer->GetWorld().GetPhysicsWorld() : nullptr;
}

int32_t Sign(int32_t v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

} // namespace

dcCharacter::dcCharacter() : m_box(dcVector3{1.0f, 1.0f, 1.0f})
{
    DC_MESSAGE(dcMsgGameReset, OnGameReset);
    DC_MESSAGE(dcMsgSceneDel, OnSceneDel);
    DC_MESSAGE(dcMsgOrientation, OnOrientation);
    DC_MESSAGE(dcMsgTargetMessage, OnTargetMessage);
    m_box.SetOwner(this);
}

dcCharacter::~dcCharacter()
{
    RemoveFromScene();
    // The skeleton refers to the clips and goes before anything else.
    m_skeleton.reset();
    if (m_voice && dcSoundEffectAlive(m_device, m_voice))
        m_device->DestroyVoice(m_voice);
}

void dcCharacter::SetAnimations(std::unique_ptr<dcSkeleton> skeleton, const AnimTable& normal,
                                const AnimTable& alternate, dcAnimation* gesture)
{
    // Only the skeleton is owned here; the clips are plain pointers and must outlive it.
    m_skeleton = std::move(skeleton);
    m_normal = normal;
    m_alternate = alternate;
    m_gesture = gesture;
    // No entry of kSteerTable is -1, so the next steering starts its clip on the new skeleton even
    // if the number is the same as before.
    m_playedAnim = -1;
    if (!m_skeleton)
        return;
    // A clip may fill several places in the tables, and this list makes sure the skeleton is given
    // it once.
    std::vector<dcAnimation*> known;
    auto add = [&](dcAnimation* clip) {
        if (clip && std::find(known.begin(), known.end(), clip) == known.end()) {
            known.push_back(clip);
            m_skeleton->AddAnimation(clip);
        }
    };
    for (dcAnimation* clip : m_normal)
        add(clip);
    for (dcAnimation* clip : m_alternate)
        add(clip);
    add(m_gesture);
}

void dcCharacter::SetVoice(dcAudioDevice* device, dcSoundVoice* voice)
{
    // Runs before m_device changes, because the old voice must go back to the device it came from.
    // Handing in the same voice again does not destroy it.
    if (m_voice && m_voice != voice && dcSoundEffectAlive(m_device, m_voice))
        m_device->DestroyVoice(m_voice);
    m_device = device;
    m_voice = voice;
    // Its volume follows the effects setting, and dcSoundEffectAlive can
    // tell when the device let it go.
    if (m_voice)
        dcGetSoundEffectsGroup()->AddMember(m_voice);
}

dcVector3 dcCharacter::GetPosition() const
{
    return m_box.GetPosition();
}

dcQuaternion dcCharacter::GetRotation() const
{
    return m_box.GetRotation();
}

// Takes the centre of the box, whereas PlaceAt takes the point beneath it.
void dcCharacter::SetPosition(const dcVector3& position)
{
    m_box.SetPosition(position);
}

void dcCharacter::PlayVoice(const dcVector3& at)
{
    if (!m_voice || !dcSoundEffectAlive(m_device, m_voice))
        return;
    // Rewinding first makes a voice that is still sounding start over.
    m_voice->StopAndRewind();
    m_voice->Set3DPosition(at);
    m_voice->Play(false);
}

void dcCharacter::PlaceAt(const dcVector3& position, const dcQuaternion& orientation, bool silent)
{
    // The flag keeps a second PlaceAt from registering the listener twice, so a character can be
    // moved again without being removed first.
    if (!m_placed) {
        if (dcPhysicsWorld* world = GamePhysics())
            world->AddStepListener(this);
        m_placed = true;
    }
    // The box is positioned by its centre, so it is raised by half its height to stand on the
    // given point: y 10 with a half height of 4 gives 14.
    const dcVector3 at = position + dcVector3{0.0f, m_box.GetHalfExtents().y, 0.0f};
    m_box.SetPosition(at);
    m_box.SetRotation(orientation);
    if (!silent) {
        PlayVoice(at);
        if (startSounds.empty()) {
            dcLogger::Print(dcGetLogger(), "No startsounds");
        } else if (dcAudioDevice* audio = dcGetEngine()->GetAudio()) {
            const dcString& sound = startSounds[static_cast<size_t>(std::rand()) % startSounds.size()];
            audio->PlaySound3DAsync(sound, at, kStartSoundNear, kStartSoundFar, dcGetConfig().effectsVolume,
                                    nullptr);
        }
    }
    m_direction = 0.0f;
    m_turn = 0.0f;
    yawRate = 0.0f;
    pitchRate = 0.0f;
    gestureTimer = 0.0f;
    alternateAnims = 0;
}

void dcCharacter::RemoveFromScene()
{
    if (!m_placed)
        return;
    if (dcPhysicsWorld* world = GetWorld())
        world->RemoveStepListener(this);
    m_placed = false;
}

void dcCharacter::SetSteer(int32_t direction, int32_t turn, bool run, bool gesture)
{
    (void)run;
    if (health == 0.0f)
        return;
    const int32_t d = Sign(direction);
    const int32_t t = Sign(turn);
    // A direction of 5 and a turn of -2 become 1 and -1, which is row 0, column 0 and clip 13.
    // With no input it is row 1, column 1 and clip 0.
    m_wantedAnim = kSteerTable[1 - d][t + 1];
    m_direction = static_cast<float>(d);
    m_turn = static_cast<float>(t);
    UpdateSteerAnim();
    // Once the cost has taken the timer below zero, no further gesture starts until OnStep has
    // brought it back to 0.
    if (gesture && gestureTimer >= 0.0f && gestureTimer < 15.0f) {
        PlayVoice(GetPosition());
        gestureTimer -= kGestureCost;
        if (m_skeleton && m_gesture)
            m_skeleton->PlayOverlay(m_gesture, 0.25f, 0.25f, 1.0f);
    }
}

void dcCharacter::UpdateSteerAnim()
{
    // Steering that asks for the same clip again does not restart it. A change of alternateAnims
    // does start a clip, since the same number then means another table.
    if (health == 0.0f || (m_wantedAnim == m_playedAnim && alternateAnims == m_playedAlternate))
        return;
    const AnimTable& table = alternateAnims ? m_alternate : m_normal;
    if (m_skeleton)
        if (dcAnimation* clip = table[static_cast<size_t>(m_wantedAnim)])
            m_skeleton->PlayAnimation(clip, m_skeleton->GetCurrentTime(), -1, 0.25f, 1.5f);
    // Recorded even when the table has no clip for the number; the skeleton then keeps playing
    // what it had.
    m_playedAnim = m_wantedAnim;
    m_playedAlternate = alternateAnims;
}

void dcCharacter::Fire(int32_t) {}

void dcCharacter::OnStep(dcPhysicsWorld*, float dt)
{
    if (m_skeleton)
        m_skeleton->Update(dt);
    // The upper limit of 0 keeps a long step from carrying the timer past its rest value.
    if (gestureTimer < 0.0f)
        gestureTimer = std::min(0.0f, gestureTimer + kGestureRecovery * dt);
}

dcHandled dcCharacter::OnOrientation(dcOrientationReply* reply, int32_t size, int32_t)
{
    // A reply buffer smaller than the structure is refused, since filling it would write past its
    // end.
    if (!reply || size < static_cast<int32_t>(sizeof(dcOrientationReply)))
        return dcHandled::No;
    reply->position = GetPosition();
    reply->orientation = GetRotation();
    return dcHandled::Yes;
}

dcHandled dcCharacter::OnTargetMessage(dcTargetInfo* reply, int32_t size, int32_t)
{
    if (!reply || size < static_cast<int32_t>(sizeof(dcTargetInfo)))
        return dcHandled::No;
    // Points at the character's own box, so the reply must not be used after the character is
    // gone.
    reply->geometry = &m_box;
    reply->position = GetPosition();
    reply->orientation = GetRotation();
    reply->a = health;
    reply->b = maxHealth;
    return dcHandled::Yes;
}
