// A collision sphere in the game layer's physics world that can be given a
// lifetime, after which it deletes itself. The player's cab embeds one as
// its look-ahead sphere, moves it with the car and switches it on and off;
// such an embedded sphere keeps the default lifetime and never expires.
#pragma once

#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsWorld.h"

#include <vector>

class dcExpiringSphere : public dcPhysicsSphere {
public:
    static constexpr float kNoLifetime = -1.0f;

    // Radius 1, hearing all, no lifetime; joins the game layer's physics
    // world (when there is one) as a geometry and a step listener.
    dcExpiringSphere();
    // Or joins the given world (null: none).
    explicit dcExpiringSphere(dcPhysicsWorld* world);
    ~dcExpiringSphere() override;

    // Only a sphere made on its own with new may be given a lifetime: it is
    // deleted when the lifetime runs out. Such a sphere goes into the
    // program-wide list, from which it removes itself then.
    static dcExpiringSphere* CreateWithLifetime(float seconds, dcPhysicsWorld* world);
    static const std::vector<dcExpiringSphere*>& Living();

    float lifetime = kNoLifetime;

private:
    class StepListener : public dcPhysicsStepListener {
    public:
        explicit StepListener(dcExpiringSphere& owner) : m_owner(owner) {}
        void OnStep(dcPhysicsWorld* world, float dt) override;

    private:
        dcExpiringSphere& m_owner;
    };

    void Join(dcPhysicsWorld* world);
    void OnStep(float dt);

    StepListener m_listener;
};
