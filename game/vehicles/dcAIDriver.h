// The computer driver: drives one ordinary car through the controls a human
// driver uses. It follows the road graph by aiming a speed-dependent
// distance ahead on the segment between two nodes, chases (and fires at) a
// target it picks from its candidates, backs up when it is stuck, and helps
// the car through its turns by turning the chassis and bending the bodies'
// velocities toward its aim. The script action that creates a computer
// driver makes it and hands it its candidates.
#pragma once

#include "engine/core/dcVector.h"
#include "game/script/dcScriptMessages.h"
#include "game/vehicles/dcDriver.h"

#include <cstdint>
#include <vector>

class dcCar;
class dcCarWeapon;
class dcGraphNode;
class dcNodeGraph;
class dcPhysicsGeom;

// What the computer driver asks of a car's weapon; the weapons install the
// entries, and a driver whose car's weapon has no entry does not fire.
struct dcAIWeaponServices {
    // The weapon's type code: 0 flamer, 1 grenade launcher, 2 minigun,
    // 3 homing missile, 4 rockets, 5 air strike; -1 for one it does not know.
    int32_t (*typeCode)(dcCarWeapon* weapon) = nullptr;
    void (*fireFlamer)(dcCarWeapon* weapon) = nullptr;
    // Thrown to land in that many seconds.
    void (*throwGrenade)(dcCarWeapon* weapon, float seconds) = nullptr;
    // The minigun's four inputs: fire held, the rest 0.
    void (*minigunInput)(dcCarWeapon* weapon, bool fire) = nullptr;
    // Locked on the geometry, then fired.
    void (*fireMissile)(dcCarWeapon* weapon, dcPhysicsGeom* target) = nullptr;
    void (*fireRocket)(dcCarWeapon* weapon) = nullptr;
};
dcAIWeaponServices& dcGetAIWeaponServices();

class dcAIDriver : public dcDriver {
    DC_DECLARE_ENTITY(dcAIDriver);

public:
    enum WeaponType : int32_t { kFlamer = 0, kGrenades = 1, kMinigun = 2, kMissile = 3, kRockets = 4, kAirStrike = 5 };
    static constexpr int32_t kHistory = 20;
    // Farther than this (squared) from the road it aims back at it.
    static constexpr float kOffRoadSq = 2500.0f;
    static constexpr float kLookAhead = 500.0f;
    // A target farther than this (squared) is never chosen.
    static constexpr float kFarthestTargetSq = 99999997952.0f;
    static constexpr float kStuckSpeed = 50.0f;
    static constexpr float kStuckTime = 2.0f;
    static constexpr float kWeaponRange = 1500.0f;
    static constexpr float kBurst = 3.0f;

    dcAIDriver();
    ~dcAIDriver() override;

    // Makes a player for the car in the driver's scene (its car id the
    // car's), marks the car computer-driven and drives it.
    void AssignCar(dcCar* car) override;
    // The road graph; the node nearest to the car and a next node.
    void StartAtNearestNode();
    // The nodes as StartAtNearestNode takes them near the car's present
    // place, then the car 10 units above the point with the orientation.
    void PlaceAt(const dcVector3& position, const dcQuaternion& orientation);
    // The history cleared, the node nearest to the car (skip nodes too
    // only when allowSkip) and a next node.
    void RepickNodes(bool allowSkip);
    // A hit of class impact or explosion: above 400 units per second the
    // turn assist pauses for a second.
    void OnCarHit(dcCar& car) override;
    // One fixed step.
    void Update(float dt);

    float brakeRamp = 0.0f;
    float stuckTime = 0.0f;
    float sightTimer = 0.0f;
    uint8_t chasing = 0;
    float weaponTimer = 0.0f;
    // Entity ids it may choose its target from.
    std::vector<int32_t> candidates;
    int32_t targetId = 0;
    float boostTimer = 0.0f;
    // The turn assist runs while this is below 0.
    float assistTimer = 0.0f;
    // 1 when made, 0 when a script made it.
    int32_t mode = 1;
    dcNodeGraph* graph = nullptr;
    dcGraphNode* currentNode = nullptr;
    dcGraphNode* nextNode = nullptr;
    std::vector<dcGraphNode*> history = std::vector<dcGraphNode*>(kHistory, nullptr);
    int32_t historyIndex = 0;

private:
    void OnSceneDel(void*);
    void OnUpdate(float* dt, int32_t size, int32_t extra);
    void DestroyPlayer();
    // The target's answer this step; keeps or drops targetId and looks for
    // a new one among the candidates. False without a target.
    bool Target(const dcVector3& p, dcTargetInfo& info);
    void FollowRoad(float lookAhead, const dcVector3& p);
    void TurnAssist(dcCar& car, const dcVector3& d, float dt);
    void Stuck(dcCar& car, float lookAhead, float dt);
    void Weapons(dcCar& car, const dcTargetInfo& target);

    int32_t m_madePlayer = 0;
};
