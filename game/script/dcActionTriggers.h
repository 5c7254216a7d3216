// Script nodes that put vehicles, drivers, pedestrians, sounds and texts into
// the world and take them out again. They reach the cars, drivers,
// pedestrians and the game mode through the hooks those folders install
// (dcScriptHooks.h). A node that needs one entity takes the last id of an
// answer; where a node has no source of its own it asks its sender.
#pragma once

#include "engine/core/dcQuaternion.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "game/script/dcTrigger.h"

#include <cstdint>
#include <memory>
#include <vector>

class dcAnimation;
class dcAudioDevice;
class dcSoundVoice;
struct dcPedType;

class dcCreateCar : public dcTrigger {
    DC_DECLARE_ENTITY(dcCreateCar);

public:
    dcCreateCar();
    // Takes its cars' drivers (or the driverless cars) with it.
    void Destroy(void* payload) override;
    void Save(dcSerializeWriter* writer) override;
    void Load(dcSerializeReader* reader) override;

    std::vector<int32_t> madeCars;
    dcString carType;
    dcVector3 position = {0.0f, 0.0f, 0.0f};
    dcQuaternion orientation = dcQuaternionIdentity;
    // In the car's own axes.
    dcVector3 velocity = {0.0f, 0.0f, 0.0f};

private:
    void OnFire(int32_t*);
    void OnGetTargets(std::vector<int32_t>* out);
    void OnRender(void* params);
};

class dcCreateAIDriver : public dcTrigger {
    DC_DECLARE_ENTITY(dcCreateAIDriver);

public:
    dcCreateAIDriver();
    void Save(dcSerializeWriter* writer) override;
    void Load(dcSerializeReader* reader) override;

    std::vector<int32_t> madeCars;
    int32_t carSource = 0;
    std::vector<int32_t> routePoints;
    int32_t keptValue = 0;
    bool placeOnRoad = false;
    bool keptFlags[3] = {false, false, false};
    dcString keptText;

    // Place on road looks for a road node this far from the camera (squared).
    static constexpr float kRoadRing = 1.0e6f;

private:
    void OnFire(int32_t* sender);
    void OnGetTargets(std::vector<int32_t>* out);
};

// The figure source is not in version-1 dumps.
class dcCreateHumanDriver : public dcTrigger {
    DC_DECLARE_ENTITY(dcCreateHumanDriver);

public:
    dcCreateHumanDriver();
    void Save(dcSerializeWriter* writer) override;
    void Load(dcSerializeReader* reader) override;

    int32_t carSource = 0;
    int32_t figureSource = 0;

private:
    void OnFire(int32_t* sender);
    void OnGetTargets(std::vector<int32_t>* out);
};

class dcDestroyAIDriver : public dcTrigger {
    DC_DECLARE_ENTITY(dcDestroyAIDriver);

public:
    dcDestroyAIDriver();
    void Save(dcSerializeWriter* writer) override;
    void Load(dcSerializeReader* reader) override;

    bool releaseFromCar = false;

private:
    // Its targets are the nodes it asks for cars, not nodes it fires.
    void OnFire(int32_t*);
};

class dcDestroyEntity : public dcTrigger {
    DC_DECLARE_ENTITY(dcDestroyEntity);

public:
    dcDestroyEntity();

private:
    void OnFire(int32_t*);
};

class dcCreatePed : public dcTrigger {
    DC_DECLARE_ENTITY(dcCreatePed);

public:
    dcCreatePed();
    ~dcCreatePed() override;
    // Destroys the pedestrians it made.
    void Destroy(void* payload) override;
    void Save(dcSerializeWriter* writer) override;
    void Load(dcSerializeReader* reader) override;

    // Loaded on the first firing that names one, then reused.
    const std::shared_ptr<dcAnimation>& GetAnimation() const { return m_animation; }

    std::vector<int32_t> madePeds;
    dcString pedType;
    dcVector3 position = {0.0f, 0.0f, 0.0f};
    dcQuaternion orientation = dcQuaternionIdentity;
    int32_t pathSource = 0;
    int32_t scriptState = 0;
    dcString animationName;
    float keptFloats[2] = {25.0f, 25.0f};

private:
    void OnFire(int32_t*);
    void OnGetTargets(std::vector<int32_t>* out);
    void OnRender(void* params);

    std::shared_ptr<dcAnimation> m_animation;
};

class dcCreateSound : public dcTrigger {
    DC_DECLARE_ENTITY(dcCreateSound);

public:
    dcCreateSound();
    ~dcCreateSound() override;
    // Stops the kept voice.
    void Destroy(void* payload) override;
    void Save(dcSerializeWriter* writer) override;
    void Load(dcSerializeReader* reader) override;

    // The kept voice while it still plays; null once it is gone (destroyed
    // here, handed to a sound remover, or its device gone).
    dcSoundVoice* GetVoice();

    int32_t carrierSource = 0;
    // A file name pattern ('?', '*') of the candidate sounds.
    dcString soundPattern;
    bool positional = false;
    dcVector3 offset = {0.0f, 0.0f, 0.0f};
    float nearDistance = 100.0f;
    float farDistance = 1000.0f;
    bool keepVoice = false;

private:
    void OnUpdate(float*);
    void OnFire(int32_t* sender);
    // "dcGetTriggerSound": hands the kept voice over; the asker destroys it,
    // so this node forgets it.
    void OnGetSound(dcSoundVoice** out);
    void StopVoice();

    dcAudioDevice* m_device = nullptr;
    dcSoundVoice* m_voice = nullptr;
};

class dcDestroySound : public dcTrigger {
    DC_DECLARE_ENTITY(dcDestroySound);

public:
    dcDestroySound();

private:
    void OnFire(int32_t*);
};

class dcCreateTextMessage : public dcTrigger {
    DC_DECLARE_ENTITY(dcCreateTextMessage);

public:
    dcCreateTextMessage();
    void Save(dcSerializeWriter* writer) override;
    void Load(dcSerializeReader* reader) override;

    dcString keptText;
    int32_t textKey = 0;
    // Off: the key is the current level's text number.
    bool absoluteKey = false;

    // The language key shown.
    int32_t Key() const;

private:
    void OnFire(int32_t* sender);
};
