// The weapon a car carries: one object of one of six classes, held in the
// car's weapon slot. The car passes it the fire buttons of each applied
// input, steps it before asking how much ammunition is left (and drops it
// at exactly none), draws it with itself, and the driving HUD shows its
// icon and ammunition. A weapon is an entity: on the simulating side the car
// registers it in its scene and tells the clients its type code and id, and
// every shot travels as the class's fire record to that id (SendFire), so
// each machine carries out the same shot. The classes' objects come from
// per-class free lists (dcWeaponPool) and go back to them when detached.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"

#include <cstdint>
#include <memory>

class Texture;
class dcCamera;
class dcCar;
class dcSoundVoice;
class dcAudioDevice;

class dcCarWeapon : public dcEntity {
    DC_DECLARE_ENTITY(dcCarWeapon);

public:
    // The weapon type codes: the "dcCarSetWeapon" type field and the
    // computer driver's tactics.
    enum TypeCode : int32_t {
        kNone = -1,
        kFlamer = 0,
        kGrenade = 1,
        kMiniGun = 2,
        kMissile = 3,
        kRocket = 4,
        kAirStrike = 5,
    };
    static constexpr int32_t kTypeCount = 6;

    ~dcCarWeapon() override;

    // The car it now belongs to (ammunition refilled, timers reset), or
    // none: cleaned up and given back to the end of its class's free list.
    // Both set the type code.
    virtual void Attach(dcCar* car) = 0;
    // The fire buttons of one applied input: held, pressed and released
    // this step, and the second button held. The base ignores them.
    virtual void Input(bool fireDown, bool firePressed, bool fireReleased, bool secondFireDown);
    // Each driving step, before the car asks AmmoFraction.
    virtual void Update(float dt) = 0;
    // Drawn with the car in each render pass: the models on its mounts and,
    // for a driver with a camera, the sight.
    virtual void Render(dcCamera* camera, int32_t pass) = 0;
    // The driving HUD shows while this is true.
    virtual bool ShowsHud() const;
    // 0..1; exactly 0 makes the car drop the weapon.
    virtual float AmmoFraction() const = 0;

    // The HUD icon, loaded through the game's video device (none without
    // one).
    void SetHudIcon(const dcString& fileName);
    Texture* GetHudIcon() const { return m_hudIcon.get(); }

    dcCar* GetCar() const { return m_car; }
    int32_t GetTypeCode() const { return m_typeCode; }

    // A weapon fires by itself (a wrecked car's last shot) only where its car
    // is simulated: a client carries out the host's record instead.
    bool IsSimulating() const;

    // Lets go of what the game's devices made (the layer is going); the next
    // attach makes them again.
    virtual void ReleaseDeviceResources();

protected:
    dcCarWeapon();

    // The fire-record pattern: the record goes to every client when the
    // weapon's scene hosts, then to the weapon itself, whose handler carries
    // it out; so the host and every client make the same shot.
    void SendFire(int32_t messageId, void* record, int32_t size);

    dcCar* m_car = nullptr;
    int32_t m_typeCode = kNone;
    std::unique_ptr<Texture> m_hudIcon;

    template <typename T> friend class dcWeaponPool;
};

// A positional voice of a weapon or projectile, made on first use on the
// engine's audio device in the sound-effects group and made again when the
// device it was made on is gone. Silent without a device or the file.
class dcWeaponVoice {
public:
    dcWeaponVoice(const char* fileName, float nearDistance, float farDistance);
    ~dcWeaponVoice();
    dcWeaponVoice(const dcWeaponVoice&) = delete;
    dcWeaponVoice& operator=(const dcWeaponVoice&) = delete;

    // Moved to the point and played once from the start.
    void PlayOnceAt(const dcVector3& position);
    // Looping from the start, at the point with that velocity.
    void PlayLoopAt(const dcVector3& position, const dcVector3& velocity);
    void MoveTo(const dcVector3& position, const dcVector3& velocity);
    void StopAndRewind();
    // The voice on the current device, or none.
    dcSoundVoice* Get();
    // Plays counted since the start (tests hear the mix).
    int32_t Plays() const { return m_plays; }
    void Release();

private:
    // The voice, made on the engine's present device and still there.
    bool Live() const;

    dcString m_name;
    float m_near;
    float m_far;
    dcAudioDevice* m_device = nullptr;
    // The device's serial: a later device at a freed one's address has
    // another.
    uint64_t m_deviceSerial = 0;
    dcSoundVoice* m_voice = nullptr;
    int32_t m_plays = 0;
};
