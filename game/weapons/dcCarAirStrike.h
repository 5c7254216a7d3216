// The air strike (type code 5): one strike of fifteen rockets falling from
// the sky onto the locked target's place in two seconds, or the car's own
// when nothing is locked. Aimed and locked with dcWeaponLock; a wrecked car
// strikes by itself where it is simulated.
#pragma once

#include "game/weapons/dcCarWeapon.h"
#include "game/weapons/dcWeaponLock.h"
#include "game/weapons/dcWeaponRecords.h"

class dcCarAirStrike : public dcCarWeapon {
    DC_DECLARE_ENTITY(dcCarAirStrike);

public:
    // Rocket i starts this far above the point, plus kRise x i.
    static constexpr float kHeight = 1000.0f;
    static constexpr float kRise = 10.0f;
    // The point is where the target will be this many seconds on.
    static constexpr float kLead = 2.0f;

    dcCarAirStrike();
    ~dcCarAirStrike() override;

    void Attach(dcCar* car) override;
    void Input(bool fireDown, bool firePressed, bool fireReleased, bool secondFireDown) override;
    void Update(float dt) override;
    // The sight.
    void Render(dcCamera* camera, int32_t pass) override;
    float AmmoFraction() const override;

    // Makes the strike (no check of the fired flag).
    void Fire();
    void OnFire(dcAirStrikeFireRecord* record, int32_t size, int32_t extra);

    bool Fired() const { return m_fired; }
    dcWeaponLock& Lock() { return m_lock; }
    dcWeaponVoice& ActiveVoice() { return m_active; }
    dcWeaponVoice& StartVoice() { return m_start; }

    void ReleaseDeviceResources() override;

private:
    dcWeaponLock m_lock;
    dcWeaponVoice m_active;
    dcWeaponVoice m_start;
    bool m_fired = false;
};

dcCarAirStrike* dcGiveAirStrike(dcCar* car);
