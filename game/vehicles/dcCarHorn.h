// The object in a car's horn slot: a horn, or a police siren for a police
// car type. Both are switched by the car's horn button through the on/off
// record of the car specials, so a horn held on the simulating machine
// sounds on every machine. They live as long as their car and are not
// pooled; each is registered in the car's scene under dcCarHornId of the
// car's id, which host and clients both derive from the car's shared id.
#pragma once

#include "engine/core/dcScene.h"
#include "engine/core/dcString.h"
#include "game/vehicles/dcCarSpecial.h"

#include <memory>
#include <vector>

class dcCar;
class dcParticle;
class dcParticleEmitter;
class Texture;
struct dcCarType;

// The horn's instance id for a car's: the car's id with bit 30 set, in the
// scenes' range of derived ids, which their counters never reach.
constexpr int32_t dcCarHornId(int32_t carId)
{
    return static_cast<int32_t>(static_cast<uint32_t>(carId) | dcScene::kDerivedIdBase);
}

class dcCarHorn : public dcCarSpecialImpl {
public:
    explicit dcCarHorn(const dcString& soundName);
    ~dcCarHorn() override;

    // None stops the horn.
    void Attach(dcCar* car) override;
    // Released sends off while sounding; held sends on while silent. Only
    // the changes go out, not a record at every input.
    void OnTrigger(bool down, bool pressed) override;
    void Update(float dt) override;
    void Start() override;
    void Stop() override;

    const dcString& GetSoundName() const { return m_soundName; }
    dcCar* GetCar() const { return car; }

protected:
    dcString m_soundName;
};

// One flashing light of a siren, in the car's frame.
struct dcSirenHalo {
    float phase = 0.0f;
    dcParticle* halo = nullptr;
    dcVector3 position = {0.0f, 0.0f, 0.0f};
};

class dcPoliceSiren : public dcCarHorn {
public:
    explicit dcPoliceSiren(const dcString& soundName);
    ~dcPoliceSiren() override;

    // A car: one halo per police light of its type. None stops the siren.
    void Attach(dcCar* car) override;
    // Each press toggles.
    void OnTrigger(bool down, bool pressed) override;
    // A wrecked car's siren stops.
    void Update(float dt) override;
    void Start() override;

    float fade = 0.0f;
    std::vector<dcSirenHalo> halos;
    const dcParticleEmitter& GetEmitter() const { return *m_emitter; }

private:
    void DropHalos();

    std::unique_ptr<dcParticleEmitter> m_emitter;
    std::unique_ptr<Texture> m_textures[2];
};

// A siren when the type's upper-cased file name starts with "POLICE", a
// horn otherwise; both sound "Vehicles\<file name>\Horn.wav".
dcCarHorn* dcMakeCarHorn(const dcCarType& type);
