// A roadside speed camera standing as a prop of the world file (a
// "FLITSPAAL" prop). During a timed fare mission it fines every player's car
// that passes within 100 units faster than 250 units per second by 50 cash,
// plays "Flash.WAV" at its place and flashes the screen white; while the
// flash fades (4 s) it catches nobody. An entity of the game scene.
#pragma once

#include "engine/core/dcEntity.h"
#include "game/world/dcWorldMessages.h"

#include <cstdint>

class dcDynamicObject;

class dcFlitsPaal : public dcEntity {
    DC_DECLARE_ENTITY(dcFlitsPaal);

public:
    static constexpr float kRangeSq = 10000.0f;
    // The float just below 250: a car at 250 is caught.
    static constexpr float kSpeed = 249.99998f;
    static constexpr int32_t kFine = 50;
    // Of the flash per second.
    static constexpr float kFade = 0.25f;
    static constexpr int32_t kFlashPass = 30;

    // Watches from the prop's position (the prop is not owned).
    explicit dcFlitsPaal(dcDynamicObject* object);

    // "dcGameReset": nothing.
    virtual void OnGameReset();
    // "dcUpdate": the flash fades; else, in a timed fare mission, each
    // player's car in range and too fast is fined.
    virtual void Update(float* dt);
    // "dcRender": pass 30, while flashing, a white rectangle over the
    // viewport at half the flash to the 25th power.
    virtual void OnRender(dcRenderParams* params);

    dcDynamicObject* GetObject() const { return m_object; }
    float flash = 0.0f;

private:
    dcDynamicObject* m_object;
};
