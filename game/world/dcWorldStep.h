// The world's stages of one fixed step: the engine's input step, the
// collision pass and the physics step of the world's physics, the world
// collision's damage and "dcUpdate" to the game layer's update group.
#pragma once

#include "game/world/dcFixedStep.h"

class dcEntityGroup;
class dcWorld;

class dcWorldStep : public dcFixedStep::Stages {
public:
    dcWorldStep(dcWorld& world, dcEntityGroup* updateGroup) : m_world(world), m_updateGroup(updateGroup) {}

    void Input(float stepTime) override;
    void Collide() override;
    void Step(float physicsTime) override;
    void Damage() override;
    void Update(float stepTime) override;

private:
    dcWorld& m_world;
    dcEntityGroup* m_updateGroup;
};
