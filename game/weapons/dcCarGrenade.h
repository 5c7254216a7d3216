// The grenade launcher (type code 1): nine throws of three grenades out
// behind the car. The driver's hold of the fire button sets the fuse (1 to
// 5 seconds); holding longer than 5 seconds throws by itself.
#pragma once

#include "game/weapons/dcCarWeapon.h"
#include "game/weapons/dcGunRecords.h"

class dcCarGrenade : public dcCarWeapon {
    DC_DECLARE_ENTITY(dcCarGrenade);

public:
    static constexpr int32_t kThrows = 9;
    static constexpr float kLongestHold = 5.0f;

    dcCarGrenade();
    ~dcCarGrenade() override;

    void Attach(dcCar* car) override;
    void Input(bool fireDown, bool firePressed, bool fireReleased, bool secondFireDown) override;
    void Update(float dt) override;
    void Render(dcCamera* camera, int32_t pass) override;
    float AmmoFraction() const override;

    // Three grenades whose fuse is power seconds; nothing with no throws.
    void Throw(float power);
    void OnFire(dcGrenadeFire* record, int32_t size, int32_t extra);

    int32_t ThrowsLeft() const { return m_throwsLeft; }
    bool IsCharging() const { return m_charging; }
    dcWeaponVoice& FireVoice() { return m_fireVoice; }

    void ReleaseDeviceResources() override;


private:
    dcWeaponVoice m_activeVoice;
    dcWeaponVoice m_fireVoice;
    bool m_charging = false;
    float m_holdTime = 0.0f;
    int32_t m_throwsLeft = kThrows;
    // Records carried out by a copy that does not throw itself.
    int32_t m_recordsCarried = 0;
    float m_damageFactor = 1.0f;
};

dcCarWeapon* dcGiveWeaponGrenade(dcCar* car);
