// A car in the game scene. As yet a box-shaped rigid body of its type with
// the car's cash, boost and driver, which the world, the game layer's
// commands and the scripts reach; wheels, handling, damage and drawing come
// with the cars themselves. dcCar_S is the simulating form (host and single
// player); every form answers the class id of "dcCar".
#pragma once

#include "engine/core/dcEntity.h"
#include "game/vehicles/dcCarBoost.h"
#include "game/vehicles/dcCarType.h"
#include "game/world/dcWorldCar.h"

#include <cstdint>
#include <memory>

class dcPhysicsBody;
class dcPhysicsBox;
class dcPhysicsGeom;
struct dcOrientationReply;
struct dcTargetInfo;

class dcCar : public dcEntity, public dcWorldCar {
    DC_DECLARE_ENTITY(dcCar);

public:
    // The chassis geometry's category: heavy props wake only for a fast car.
    static constexpr uint32_t kChassisCategory = 0x200;

    ~dcCar() override;

    // Into the game layer's scene under the id (a new one for 0), then at
    // the place with the velocity. Without a game layer nothing happens
    // (logged); false when the scene refuses the id.
    bool SpawnAt(const dcVector3& position, const dcQuaternion& orientation, const dcVector3& velocity,
                 int32_t id);

    dcCarType* GetCarType() const { return m_type; }
    dcCarBoost* GetBoost() { return &m_boost; }
    // The driver entity that drives the car now; none when nobody does.
    dcEntity* driver = nullptr;
    // Null when the car was made without a game layer.
    dcPhysicsBody* GetChassis() const { return m_chassis.get(); }
    dcPhysicsGeom* GetChassisGeometry() const;

    // dcWorldCar.
    dcEntity* GetEntity() override { return this; }
    dcVector3& GetPosition(dcVector3& out) const override;
    // At rest at the position.
    void MoveTo(const dcVector3& position) override;
    dcVector3 GetLinearVelocity() const override;
    int32_t& Cash() override { return m_cash; }
    void FillBoost() override { m_boost.amount = 1.0f; }
    dcString GetCarTypeName() const override;
    dcCameraSlot* GetCameraSlot(int32_t mode) override;

protected:
    // The chassis box in the game layer's physics world, owned by this car.
    explicit dcCar(dcCarType* type);

private:
    // "dcOrientation": position and orientation.
    void OnOrientation(dcOrientationReply* reply, int32_t size, int32_t extra);
    // "dcTargetMessage": chassis geometry, position, orientation, velocity.
    void OnTargetMessage(dcTargetInfo* reply, int32_t size, int32_t extra);
    // "dcGetGeometry": the chassis geometry, which the script volumes watch.
    void OnGetGeometry(dcPhysicsGeom** reply, int32_t size, int32_t extra);

    dcCarType* m_type;
    std::unique_ptr<dcPhysicsBody> m_chassis;
    std::unique_ptr<dcPhysicsBox> m_box;
    dcCarBoost m_boost;
    int32_t m_cash = 0;
};

class dcCar_S : public dcCar {
    DC_DECLARE_ENTITY(dcCar_S);

public:
    explicit dcCar_S(dcCarType* type);
    ~dcCar_S() override;
};
