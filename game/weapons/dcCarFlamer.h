// The flamer (type code 0): its first shot lights a ring of fire round the
// car that burns until the weapon leaves the car; each later shot, at most
// one per half second, spends one of five charges.
#pragma once

#include "game/weapons/dcCarWeapon.h"
#include "game/weapons/dcFlameThrower.h"
#include "game/weapons/dcGunRecords.h"

class dcCarFlamer : public dcCarWeapon {
    DC_DECLARE_ENTITY(dcCarFlamer);

public:
    static constexpr int32_t kCharges = 5;
    static constexpr float kCooldown = 0.5f;

    dcCarFlamer();
    ~dcCarFlamer() override;

    void Attach(dcCar* car) override;
    void Input(bool fireDown, bool firePressed, bool fireReleased, bool secondFireDown) override;
    void Update(float dt) override;
    void Render(dcCamera* camera, int32_t pass) override;
    float AmmoFraction() const override;

    // One shot when allowed (charges left, the car not wrecked, the last
    // shot half a second ago).
    void Fire();
    void OnFire(dcFlamerFire* record, int32_t size, int32_t extra);

    dcFlameThrower& Flame() { return m_flame; }
    int32_t Charges() const { return m_charges; }
    dcWeaponVoice& ActiveVoice() { return m_activeVoice; }

    void ReleaseDeviceResources() override;


private:
    dcFlameThrower m_flame;
    float m_cooldown = 0.0f;
    int32_t m_charges = kCharges;
    dcWeaponVoice m_activeVoice;
};

dcCarWeapon* dcGiveWeaponFlamer(dcCar* car);
