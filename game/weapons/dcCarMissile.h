// The homing missile weapon (type code 3): one missile on the car's missile
// mount, aimed and locked as the air strike is (dcWeaponLock), launched by
// the fire button, or by itself where a wrecked car is simulated. Every
// machine launches the record's missile; each homes on its own copy of the
// target, which a client finds by the record's entity id.
#pragma once

#include "game/weapons/dcCarWeapon.h"
#include "game/weapons/dcWeaponLock.h"
#include "game/weapons/dcWeaponRecords.h"

class dcCarMissile : public dcCarWeapon {
    DC_DECLARE_ENTITY(dcCarMissile);

public:
    dcCarMissile();
    ~dcCarMissile() override;

    void Attach(dcCar* car) override;
    void Input(bool fireDown, bool firePressed, bool fireReleased, bool secondFireDown) override;
    void Update(float dt) override;
    // The missile on its mount until it is fired, then the sight.
    void Render(dcCamera* camera, int32_t pass) override;
    float AmmoFraction() const override;

    // Launches the missile (no check of the fired flag).
    void Fire();
    void OnFire(dcMissileFireRecord* record, int32_t size, int32_t extra);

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

dcCarMissile* dcGiveHomingMissile(dcCar* car);
