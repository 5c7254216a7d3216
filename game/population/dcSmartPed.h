// The base of every pedestrian: a skinned figure of a pedestrian type that
// walks the pedestrian graph from one node to a linked one (offset sideways
// from the line), turns smoothly toward where it goes, runs, stands, cowers,
// falls under gravity and is pushed out of the world while it runs free.
// Its physics box is what the world's collision sees; the pedestrian
// answers that box's collision questions. The position is the foot point.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcVector.h"
#include "engine/physics/dcCollisionHandler.h"
#include "engine/render/OcclusionQuery.h"
#include "game/world/dcWorldMessages.h"

#include <cstdint>
#include <memory>
#include <vector>

class dcAnimation;
class dcPedNode;
class dcPhysicsBox;
class dcPhysicsWorld;
class dcSkeleton;
class dcVolumeGroup;
struct dcDamageMessage;
struct dcExtDamageMessage;
struct dcPedType;

class dcSmartPed : public dcCollisionHandler, public OcclusionQuery, public dcEntity {
    DC_DECLARE_ENTITY(dcSmartPed);

public:
    enum State : int32_t {
        kIdle = 0,
        kWalk = 1,
        kRun = 2,
        kStandShoot = 3,
        kWalkShoot = 4,
        kRunShoot = 5,
        kHold = 6,
        kCower = 9,
        kShow = 10,
    };
    struct Contact {
        dcVector3 normal;
        float offset;
        float depth;
    };
    static constexpr float kScale = 1.4f;
    static constexpr float kMaxHealth = 25.0f;

    dcSmartPed();
    ~dcSmartPed() override;

    virtual void Setup(dcPedType* type);
    virtual void SetState(int32_t state);
    void StartFalling();
    void ClearPath();
    float GetSpeed() const;
    void GetPathTargets(dcVector3& walk, dcVector3& face) const;

    // The foot point.
    dcVector3 GetPosition() const;
    void SetFootPoint(const dcVector3& foot);
    // Places the box so that its model origin is the point.
    void SetModelOrigin(const dcVector3& origin);
    dcVector3 GetModelOrigin() const;
    dcQuaternion GetRotation() const;
    // The first row of the box's rotation.
    dcVector3 RightAxis() const;
    void SetRotation(const dcQuaternion& rotation);

    dcPhysicsBox* GetBox() const { return m_box.get(); }
    dcSkeleton* GetSkeleton() const { return m_skeleton.get(); }
    dcPedType* GetType() const { return m_type; }
    int32_t GetState() const { return state; }
    bool IsVisible() const { return visible != 0; }
    const std::vector<Contact>& GetContacts() const { return contacts; }

    // The collision questions.
    bool Cull(dcPhysicsGeom* geometry, dcPhysicsGeom* other) override;
    bool OnContact(dcPhysicsGeom* geometry, dcPhysicsGeom* other, dcVector3& position, dcVector3& normal,
                   float& depth) override;
    // While the query saw none of it, it counts as unseen and draws only
    // its box for the next query.
    void OnQueryResult(bool hiddenNow) override { hidden = hiddenNow; }

    // The one step of a pedestrian (also what "dcUpdate" runs).
    void Step(float dt) { Update(&dt); }
    // Asks ahead for what the step reads through pointers (the node it
    // walks to, its box), for whoever walks the pedestrians before their
    // steps: those lines lie apart in memory, and the step waits on each.
    void PrefetchStep() const
    {
        if (toNode)
            __builtin_prefetch(toNode);
        const char* box = reinterpret_cast<const char*>(m_box.get());
        __builtin_prefetch(box);
        __builtin_prefetch(box + 64);
    }
    // The lines of this object that PrefetchStep reads, for a walk that
    // asks a few pedestrians ahead.
    void PrefetchSelf() const
    {
        __builtin_prefetch(&toNode);
        __builtin_prefetch(&m_box);
    }

    // The timer all pedestrians' cries share (seconds; a cry may play below 0).
    static float& CryTimer();

    float health = 0.0f;
    float maxHealth = kMaxHealth;
    uint8_t hold = 0;
    dcPedNode* fromNode = nullptr;
    dcPedNode* toNode = nullptr;
    float lateralOffset = 0.0f;
    dcVector3 lookPoint = {0.0f, 0.0f, 0.0f};
    float randomValue = 0.0f;
    float arrivalFactor = 1.0f;
    float fallingVelocity = 0.0f;
    int32_t state = kCower;
    uint8_t visible = 0;
    // In view but found hidden by the last query: only its test box draws.
    uint8_t testBoxInView = 0;
    uint8_t gravity = 0;
    dcVector3 horizontalVelocity = {0.0f, 0.0f, 0.0f};

protected:
    virtual void OnGroundContact(const dcVector3& normal, float offset);
    virtual void OnSceneAdd(dcEntity** self);
    virtual void OnSceneDel(dcEntity** self);
    virtual void Update(float* dt);
    virtual void OnDamage(dcDamageMessage* damage);
    // A blow with its contact: a living pedestrian takes it as plain damage,
    // so the kinds' own damage rules apply to it too.
    void OnExtDamage(dcExtDamageMessage* damage);
    void Reset();
    // At a random point of the path segment, facing along it, moved
    // sideways by the offset; nothing without both nodes.
    void PlaceOnSegment();
    void OnVisTest(dcVisTestParams* params);
    void OnRender(dcRenderParams* params);
    // Plays a random sound of the set at the foot point when the shared
    // timer allows; the timer then waits a random time in [low, high).
    void Cry(int32_t set, float low, float high);
    // The volume group the cries play in.
    virtual dcVolumeGroup* CryGroup() const;
    // The physics world of the game layer, or none.
    static dcPhysicsWorld* GamePhysics();
    // The look rotation along a direction (its y ignored when level).
    static dcQuaternion Facing(const dcVector3& direction, bool level);

    dcPedType* m_type = nullptr;
    std::unique_ptr<dcPhysicsBox> m_box;
    std::unique_ptr<dcSkeleton> m_skeleton;
    std::vector<Contact> contacts;
};
