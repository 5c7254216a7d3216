// One tram car: a mesh-shaped box that rolls along the rail graph at a
// steady 80 units per second, always taking the first link of each rail
// node, braking only for what its sensor box sees ahead. Trams take no
// damage; they push what they touch through the contacts and hurt the
// owners of the bodies they press against. The tram manager (dcTrams) owns
// nine of them and places them three at a time as trains. dcTramObject_S
// simulates and sends its state once a second on a host; dcTramObject_C
// blends toward the host's records. The records are in dcTramObjectNet.cpp.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcVector.h"
#include "engine/physics/dcCollisionHandler.h"
#include "engine/physics/dcPhysicsGeom.h"
#include "engine/physics/dcPhysicsJoint.h"
#include "engine/render/OcclusionQuery.h"
#include "game/population/dcFleetTurns.h"
#include "game/population/dcTrafficCar.h"

#include <cstdint>
#include <memory>

class dcAudioDevice;
class dcGraphNode;
class dcMesh;
class dcPhysicsBody;
class dcPhysicsBox;
class dcPhysicsWorld;
class dcScene;
class dcSoundVoice;
class dcNetRecordShape;
struct dcDamageMessage;

// "dcTramObjectData" (72 bytes): laid out as "dcTrafficCarData", with rail
// node indices.
using dcTramObjectDataRecord = dcTrafficCarDataRecord;
extern const int32_t dcMsgTramObjectData; // "dcTramObjectData"
dcNetRecordShape dcTramObjectDataShape();

class dcTramObject : public dcCollisionHandler, public OcclusionQuery, public dcPhysicsJointForce, public dcEntity {
    DC_DECLARE_ENTITY(dcTramObject);

public:
    enum State : int32_t {
        kDriving = 1,
        kNotPlaced = 6,
    };
    static constexpr uint32_t kChassisCollide = 0xA02;
    static constexpr uint32_t kLooseCollide = 7;
    static constexpr float kMaxHealth = 500.0f;
    static constexpr float kCruiseSpeed = 80.0f;
    static constexpr float kSensorLength = 2.5f;
    static constexpr float kMass = 250.0f;

    ~dcTramObject() override;

    // The rail node's first link; null for a node without links.
    static dcGraphNode* FirstLink(const dcGraphNode* node);

    // Onto the node (the next node its first link), into the scene (the
    // game scene when none is given) under the id and into the physics.
    void Place(dcGraphNode* node, int32_t seed, int32_t instanceId, dcScene* scene = nullptr);
    // Out of the scene and the physics.
    void Leave();
    // Whether the car has its model (and so its boxes and body).
    bool HasModel() const { return chassisGeom != nullptr; }
    bool IsPlaced() const { return m_attached; }

    dcVector3 GetPosition() const;
    void SetPosition(const dcVector3& position);
    dcQuaternion GetRotation() const;
    void SetRotation(const dcQuaternion& rotation);
    // SetPosition, then SetRotation.
    void SetPlacement(const dcVector3& position, const dcQuaternion& rotation)
    {
        SetPosition(position);
        SetRotation(rotation);
    }
    // The same; the rotation the caller has just read is not needed here.
    void SetPlacement(const dcVector3& position, const dcQuaternion& rotation, const dcQuaternion&)
    {
        SetPlacement(position, rotation);
    }

    // The collision handler's questions for the chassis and the sensor.
    bool Cull(dcPhysicsGeom* geometry, dcPhysicsGeom* other) override;
    dcPhysicsJointForce* GetForceListener(dcPhysicsGeom* geometry, dcPhysicsGeom* other) override;
    bool OnContact(dcPhysicsGeom* geometry, dcPhysicsGeom* other, dcVector3& position, dcVector3& normal,
                   float& depth) override;
    void OnForce(dcPhysicsContactJoint* record, float dt, dcVector3& force1, dcVector3& torque1, dcVector3& force2,
                 dcVector3& torque2) override;
    void OnQueryResult(bool) override {}

    // The message slots.
    virtual void OnDamage(dcDamageMessage* damage, int32_t size, int32_t extra);
    virtual void OnUpdate(float* dt, int32_t size, int32_t extra);
    virtual void OnVisTest(void* payload, int32_t size, int32_t extra);
    virtual void Render(void* payload, int32_t size, int32_t extra);
    // One fixed step; the networked forms add theirs.
    virtual void Update(float dt);

    std::unique_ptr<dcPhysicsBody> body;
    std::unique_ptr<dcPhysicsBox> chassisGeom;
    std::unique_ptr<dcPhysicsBox> sensorGeom;
    dcGraphNode* currentNode = nullptr;
    dcGraphNode* nextNode = nullptr;
    std::unique_ptr<dcMesh> mesh;
    dcSoundVoice* engineVoice = nullptr;
    float health = kMaxHealth;
    int32_t trainIndex = -1;
    float maxHealth = kMaxHealth;
    int32_t modelNumber = 1;
    int32_t state = kNotPlaced;
    dcVector3 heading = {0.0f, 0.0f, 1.0f};
    float speed = 0.0f;
    uint8_t visible = 0;
    float brakeTimer = 0.0f;
    int32_t touchCount = 0;
    dcFleetCar::DriveMemo driveMemo;
    // The last turn given the body and the sensor.
    dcPhysicsGeom::TurnMemo turnMemo;
    // The mesh's box half extents (the chassis box's size).
    dcVector3 halfExtents = {0.0f, 0.0f, 0.0f};

protected:
    // Loads "Models\Tram<n>.dcm" (n = modelIndex + 1) and makes the boxes,
    // the body and the voice; a missing file leaves the car without them.
    // The car lives in the physics world given, the game world's when
    // none is.
    dcTramObject(int32_t modelIndex, dcPhysicsWorld* physics);
    void BaseUpdate(float dt);

private:
    void Setup(int32_t modelIndex);
    void Attach(dcPhysicsWorld* world);
    void Detach(dcPhysicsWorld* world);
    void Drive(float dt);

    dcAudioDevice* m_audio = nullptr;
    dcPhysicsWorld* m_physics = nullptr;
    dcGraphNode* m_occupied = nullptr;
    bool m_attached = false;
};

// The simulating car: on a host it sends "dcTramObjectData" once a second.
class dcTramObject_S : public dcTramObject {
    DC_DECLARE_ENTITY(dcTramObject_S);

public:
    explicit dcTramObject_S(int32_t modelIndex, dcPhysicsWorld* physics = nullptr);
    void Update(float dt) override;
    dcTramObjectDataRecord MakeRecord() const;

    float sendTimer = 0.0f;

protected:
    virtual void OnData(dcTramObjectDataRecord* record, int32_t size, int32_t extra);
};

// The client's car: drives locally and works off the host's corrections.
class dcTramObject_C : public dcTramObject {
    DC_DECLARE_ENTITY(dcTramObject_C);

public:
    explicit dcTramObject_C(int32_t modelIndex, dcPhysicsWorld* physics = nullptr);
    void Update(float dt) override;

    dcVector3 positionError = {0.0f, 0.0f, 0.0f};
    dcQuaternion rotationError = {0.0f, 0.0f, 0.0f, 1.0f};

protected:
    virtual void OnData(dcTramObjectDataRecord* record, int32_t size, int32_t extra);
};
