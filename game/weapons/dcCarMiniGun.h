// The chain gun (type code 2): rises out of the car, spins its barrels up
// while the trigger is held and, once fast enough, fires bullets along the
// nose at up to 100 a second, throwing spent shells and flashing at the
// muzzle. Only the trigger travels over the network; each machine runs its
// own copy of the gun from it.
#pragma once

#include "game/weapons/dcCarWeapon.h"
#include "game/weapons/dcGunRecords.h"

#include <memory>

class dcBouncingSphere;
class dcMesh;

class dcCarMiniGun : public dcCarWeapon {
    DC_DECLARE_ENTITY(dcCarMiniGun);

public:
    static constexpr int32_t kBullets = 1000;
    static constexpr float kFiringSpin = 0.125f;
    static constexpr float kBulletEvery = 0.01f;
    static constexpr float kSphereEvery = 0.25f;

    dcCarMiniGun();
    ~dcCarMiniGun() override;

    void Attach(dcCar* car) override;
    void Input(bool fireDown, bool firePressed, bool fireReleased, bool secondFireDown) override;
    void Update(float dt) override;
    void Render(dcCamera* camera, int32_t pass) override;
    float AmmoFraction() const override;

    void OnFire(dcMiniGunFire* record, int32_t size, int32_t extra);

    bool TriggerPulled() const { return m_trigger; }
    float Spin() const { return m_spin; }
    float Rise() const { return m_rise; }
    float BarrelAngle() const { return m_barrelAngle; }
    bool FlashOn() const { return m_flashOn; }
    int32_t BulletsLeft() const { return m_bulletsLeft; }
    dcBouncingSphere* CurrentSphere() const { return m_sphere; }
    dcMesh* Mesh() const { return m_mesh.get(); }
    // Bullets and shells this copy has fired since the start.
    int64_t bulletsFired = 0;
    int64_t shellsThrown = 0;

    void ReleaseDeviceResources() override;


private:
    // Lets go of the current sphere once; nothing when it holds none.
    void ReleaseSphere();
    void LoadMesh();

    bool m_trigger = false;
    float m_bulletCredit = 0.0f;
    std::unique_ptr<dcMesh> m_mesh;
    int32_t m_flashVar = -1;
    float m_rise = 0.0f;
    float m_spin = 0.0f;
    float m_barrelAngle = 0.0f;
    dcWeaponVoice m_activeVoice;
    dcWeaponVoice m_startVoice;
    dcWeaponVoice m_fireVoice;
    dcWeaponVoice m_endVoice;
    float m_shellCredit = 0.0f;
    dcBouncingSphere* m_sphere = nullptr;
    bool m_flashOn = false;
    float m_flashTimer = 0.0f;
    int32_t m_bulletsLeft = kBullets;
    float m_bulletDamage = 1.0f;
};

dcCarWeapon* dcGiveWeaponMiniGun(dcCar* car);
