// A player's figure on foot: a physics box that listens to the world's
// physics steps, with a skeleton and the two tables of walking clips it is
// given, a voice and start sounds. A figure exists only where a script
// names one as a human driver's figure; the driver places it when the
// player gets out, steers it from the keys and takes it away again when the
// player gets back in.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/layer/dcWorldCharacter.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class dcAnimation;
class dcAudioDevice;
class dcEntityCamera;
class dcSkeleton;
class dcSoundVoice;
struct dcOrientationReply;
struct dcTargetInfo;

class dcCharacter : public dcEntity, public dcWorldCharacter, public dcPhysicsStepListener {
    DC_DECLARE_ENTITY(dcCharacter);

public:
    // Entries of a walking-clip table: 0 standing, 9 walking straight,
    // 11/12 turning on the spot left/right, 13/14 forward and 15/16 back
    // while turning left/right; the others are not chosen by steering.
    static constexpr int32_t kSteerAnims = 17;
    using AnimTable = std::array<dcAnimation*, kSteerAnims>;
    // Near and far distance of the start sounds.
    static constexpr float kStartSoundNear = 250.0f;
    static constexpr float kStartSoundFar = 1000.0f;

    dcCharacter();
    // Leaves the physics steps; the voice goes back to its device.
    ~dcCharacter() override;

    // Puts the figure's feet at the position facing the orientation, joining
    // the physics steps the first time; unless silent, says so with its
    // voice and one of its start sounds. Its steering and look rates start
    // from rest.
    void PlaceAt(const dcVector3& position, const dcQuaternion& orientation, bool silent);
    // Leaves the physics steps (nothing when not placed).
    void RemoveFromScene();
    bool IsPlaced() const { return m_placed; }

    // Walking direction and turn, each -1, 0 or 1: picks the clip of the
    // table and, with the gesture, says something and waves once when the
    // gesture timer allows. A dead figure ignores it. `run` is not used.
    void SetSteer(int32_t direction, int32_t turn, bool run, bool gesture);
    // Plays the wanted clip when it or the table changed.
    void UpdateSteerAnim();
    // The trigger of a weapon the figure would hold: it holds none.
    virtual void Fire(int32_t held);

    // The box's centre.
    dcVector3 GetPosition() const;
    dcQuaternion GetRotation() const;
    // TELEPORT moves the box there.
    void SetPosition(const dcVector3& position) override;
    dcPhysicsBox& GetBox() { return m_box; }

    // Takes the skeleton and the tables (null entries play nothing); the
    // clips stay their giver's and must outlive the figure.
    void SetAnimations(std::unique_ptr<dcSkeleton> skeleton, const AnimTable& normal, const AnimTable& alternate,
                       dcAnimation* gesture);
    dcSkeleton* GetSkeleton() const { return m_skeleton.get(); }
    // Takes a voice the device made; it is destroyed with the figure.
    void SetVoice(dcAudioDevice* device, dcSoundVoice* voice);

    // The walking clip steering asked for, and the steering it came from.
    int32_t WantedAnim() const { return m_wantedAnim; }
    float Direction() const { return m_direction; }
    float Turn() const { return m_turn; }

    // Sound files, one of which is played when the figure is placed.
    std::vector<dcString> startSounds;
    float health = 100.0f;
    float maxHealth = 100.0f;
    // Turn rates of the view from the mouse, radians per step.
    float yawRate = 0.0f;
    float pitchRate = 0.0f;
    // Set while the driver's scope is up.
    uint8_t aiming = 0;
    // The game camera, while the figure is out of the car.
    dcEntityCamera* camera = nullptr;
    // Lowered by a gesture; another is allowed while it lies in [0, 15).
    // The physics steps bring it back up to 0.
    float gestureTimer = 0.0f;
    static constexpr float kGestureCost = 150.0f;
    static constexpr float kGestureRecovery = 75.0f; // per second
    // The walking-clip table in use: the alternate one when set.
    uint8_t alternateAnims = 0;

protected:
    // Advances the skeleton and lets the gesture timer recover.
    void OnStep(dcPhysicsWorld* world, float dt) override;

private:
    void OnGameReset(void*) { Destroy(); }
    void OnSceneDel(void*) { RemoveFromScene(); }
    // Both decline a reply too small for the record.
    dcHandled OnOrientation(dcOrientationReply* reply, int32_t size, int32_t extra);
    dcHandled OnTargetMessage(dcTargetInfo* reply, int32_t size, int32_t extra);
    void PlayVoice(const dcVector3& at);

    dcPhysicsBox m_box;
    std::unique_ptr<dcSkeleton> m_skeleton;
    AnimTable m_normal{};
    AnimTable m_alternate{};
    dcAnimation* m_gesture = nullptr;
    dcAudioDevice* m_device = nullptr;
    dcSoundVoice* m_voice = nullptr;
    bool m_placed = false;
    float m_direction = 0.0f;
    float m_turn = 0.0f;
    int32_t m_wantedAnim = 0;
    // The clip and table last played (-1: none yet).
    int32_t m_playedAnim = -1;
    uint8_t m_playedAlternate = 0;
};
