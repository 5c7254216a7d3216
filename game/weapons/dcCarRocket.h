// The rocket launcher (type code 4): 16 rockets, fired in salvos of eight,
// one from each of the car type's rocket mounts, at most one salvo a second.
// A wrecked car with rockets left fires one last salvo where it is
// simulated. Every machine counts its copy down as it carries out a salvo.
#pragma once

#include "game/weapons/dcCarWeapon.h"
#include "game/weapons/dcWeaponRecords.h"

class dcCarRocket : public dcCarWeapon {
    DC_DECLARE_ENTITY(dcCarRocket);

public:
    static constexpr int32_t kRockets = 16;
    static constexpr float kCooldown = 1.0f;

    dcCarRocket();
    ~dcCarRocket() override;

    void Attach(dcCar* car) override;
    // A press fires a salvo while rockets are left and the launcher has
    // cooled down.
    void Input(bool fireDown, bool firePressed, bool fireReleased, bool secondFireDown) override;
    void Update(float dt) override;
    // The rockets on their mounts while it is ready to fire.
    void Render(dcCamera* camera, int32_t pass) override;
    float AmmoFraction() const override;

    // One salvo along the car's current orientation (no checks).
    void Fire();
    // Builds and sends the record of a salvo along the axis.
    void FireSalvo(const dcVector3& axis);
    void OnFire(dcRocketFireRecord* record, int32_t size, int32_t extra);

    int32_t RocketsLeft() const { return m_rockets; }
    float Cooldown() const { return m_cooldown; }
    dcWeaponVoice& ActiveVoice() { return m_active; }
    dcWeaponVoice& StartVoice() { return m_start; }

    void ReleaseDeviceResources() override;

private:
    dcWeaponVoice m_active;
    dcWeaponVoice m_start;
    float m_cooldown = 0.0f;
    int32_t m_rockets = 0;
};

dcCarRocket* dcGiveRocketLauncher(dcCar* car);
