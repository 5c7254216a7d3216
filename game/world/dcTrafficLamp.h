// The three-bulb lamp of a traffic light, hung on its prop's extension
// chain: it shows red, amber or green as its group switches it, and while it
// shows red or amber it stops the traffic at the road node it guards (the
// node's stop byte). Its bulbs glow as halo sprites and it lays a red and a
// green pool of light on the ground, from effects detail 1 on. A knocked
// over lamp is disabled: it goes dark and no longer stops traffic.
#pragma once

#include "engine/core/dcMatrix.h"
#include "engine/core/dcVector.h"
#include "game/particles/dcDecal.h"
#include "game/world/dcObjectExtension.h"

#include <cstdint>

class dcDynamicObject;
class dcGraphNode;
class dcParticle;

class dcTrafficLamp : public dcObjectExtension {
public:
    enum State : int32_t { kRed = 1, kAmber = 2, kGreen = 4, kDisabled = 0x100 };
    enum Bulb : int32_t { kRedBulb = 0, kAmberBulb = 1, kGreenBulb = 2, kBulbs = 3 };

    // Lights the three bulbs above and below a point 1.3 units up and 8 back
    // in the prop's frame, and joins the prop's chain. The node may be null
    // (nothing is stopped then).
    dcTrafficLamp(dcDynamicObject* object, dcGraphNode* node);
    // Gives the bulbs back to the shared emitter.
    ~dcTrafficLamp() override;

    // Only the lamp's group sets its state: the group stops fading a lamp
    // that has come to rest and fades it again when it changes the state.

    // Red, and no longer disabled: the node stops.
    void SetRed();
    // The colour bits (the disabled bit is kept). Green frees the node; an
    // enabled lamp turning red or amber stops it; a disabled one leaves the
    // node as it is.
    void SetState(int32_t bits);
    // Lays both pools on the ground at the point, turned by the ground
    // rotation.
    void PlacePools(const dcVector3& point, const dcMatrix& rotation);
    // Once a frame update, with the engine's frame time: a lit bulb brightens
    // at 4 a second, a dark one dims at 1; the red pool follows red and
    // amber, the green pool green and amber. True once every bulb is fully
    // lit or dark: until the state changes, further fades with a frame time
    // that is not negative leave the bulbs and pools as they are.
    bool Fade(float frameTime);
    // Asks for the lines that Fade reads, ahead of it: a group's lamps lie
    // apart in memory.
    void PrefetchFade() const
    {
        __builtin_prefetch(m_bulbs);
        __builtin_prefetch(&m_state);
    }

    void Draw() override;
    void Disable() override { m_state |= kDisabled; }
    void Enable() override { m_state &= ~kDisabled; }

    int32_t GetState() const { return m_state; }
    dcGraphNode* GetNode() const { return m_node; }
    dcVector3 BulbPosition(int32_t bulb) const { return m_bulbPositions[bulb]; }
    dcParticle* GetBulb(int32_t bulb) const { return m_bulbs[bulb]; }
    float BulbIntensity(int32_t bulb) const { return m_intensity[bulb]; }
    const dcDecal& RedPool() const { return m_redPool; }
    const dcDecal& GreenPool() const { return m_greenPool; }

private:
    // The object the lamp extends; kept though the lamp asks nothing of it.
    [[maybe_unused]] dcDynamicObject* m_object;
    dcGraphNode* m_node;
    // What a fade reads, together.
    dcParticle* m_bulbs[kBulbs] = {};
    float m_intensity[kBulbs];
    int32_t m_state = 0;
    dcVector3 m_bulbPositions[kBulbs];
    // The two share one quad; their colour's alpha is the intensity.
    dcDecal m_redPool;
    dcDecal m_greenPool;
};
