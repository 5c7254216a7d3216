// A car's boost: a store between 0 and 1 that the driver spends by holding
// the boost button. While engaged it pushes the car forward, lays fire
// particles behind the type's BOOST nodes and plays "Boost.WAV"; a run
// lasts at most as long as that sound, and the next may start a second
// after it ended. The car owns it; pick-ups and the BOOST command fill it,
// the dashboard shows it and the car's snapshot carries it to the clients.
#pragma once

#include "engine/core/dcVector.h"

#include <cstdint>
#include <vector>

class dcCar;
class dcSoundVoice;

class dcCarBoost {
public:
    dcCarBoost() = default;
    ~dcCarBoost();
    dcCarBoost(const dcCarBoost&) = delete;
    dcCarBoost& operator=(const dcCarBoost&) = delete;

    // Binds the car (its voice is made now); disengaged and empty.
    void Init(dcCar* car);
    // The voice goes; the car keeps the store.
    void Release();
    void AddAmount(float x);
    // The boost button; nothing while the store is empty.
    void SetEngaged(bool down);
    void Start();
    void Stop();
    // Each step of the car, on every machine.
    void Update(float dt);

    // Lays one trail particle (the effects install it with their fire
    // maker); false when none could be had. Without one no trail is laid.
    using FireLayer = bool (*)(const dcVector3& position, const dcVector3& velocity);
    static void SetFireLayer(FireLayer layer);

    float amount = 0.0f;
    bool engaged = false;
    // Time left of the run; falls every step; -1 before the first.
    float runTimer = -1.0f;
    std::vector<dcVector3> lastPositions;
    dcSoundVoice* sound = nullptr;
    // Particles laid by the trail so far (counted, not limited).
    int32_t trailParticles = 0;

private:
    bool VoiceAlive() const;

    dcCar* m_car = nullptr;
};
