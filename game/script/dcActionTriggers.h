// Script nodes that put vehicles, drivers, pedestrians, sounds and texts into
// the world and take them out again. As yet they carry their fields and dump
// records; what they do when fired comes with the cars and pedestrians.
#pragma once

#include "engine/core/dcQuaternion.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "game/script/dcTrigger.h"

#include <cstdint>
#include <vector>

class dcCreateCar : public dcTrigger {
    DC_DECLARE_ENTITY(dcCreateCar);

public:
    dcCreateCar();
    void Save(dcSerializeWriter* writer) override;
    void Load(dcSerializeReader* reader) override;

    std::vector<int32_t> madeCars;
    dcString carType;
    dcVector3 position = {0.0f, 0.0f, 0.0f};
    dcQuaternion orientation = dcQuaternionIdentity;
    // In the car's own axes.
    dcVector3 velocity = {0.0f, 0.0f, 0.0f};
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
};

class dcDestroyAIDriver : public dcTrigger {
    DC_DECLARE_ENTITY(dcDestroyAIDriver);

public:
    dcDestroyAIDriver();
    void Save(dcSerializeWriter* writer) override;
    void Load(dcSerializeReader* reader) override;

    bool releaseFromCar = false;
};

class dcDestroyEntity : public dcTrigger {
    DC_DECLARE_ENTITY(dcDestroyEntity);

public:
    dcDestroyEntity();
};

class dcCreatePed : public dcTrigger {
    DC_DECLARE_ENTITY(dcCreatePed);

public:
    dcCreatePed();
    void Save(dcSerializeWriter* writer) override;
    void Load(dcSerializeReader* reader) override;

    std::vector<int32_t> madePeds;
    dcString pedType;
    dcVector3 position = {0.0f, 0.0f, 0.0f};
    dcQuaternion orientation = dcQuaternionIdentity;
    int32_t pathSource = 0;
    int32_t scriptState = 0;
    dcString animationName;
    float keptFloats[2] = {25.0f, 25.0f};
};

class dcCreateSound : public dcTrigger {
    DC_DECLARE_ENTITY(dcCreateSound);

public:
    dcCreateSound();
    void Save(dcSerializeWriter* writer) override;
    void Load(dcSerializeReader* reader) override;

    int32_t carrierSource = 0;
    // A file name pattern ('?', '*') of the candidate sounds.
    dcString soundPattern;
    bool positional = false;
    dcVector3 offset = {0.0f, 0.0f, 0.0f};
    float nearDistance = 100.0f;
    float farDistance = 1000.0f;
    bool keepVoice = false;
};

class dcDestroySound : public dcTrigger {
    DC_DECLARE_ENTITY(dcDestroySound);

public:
    dcDestroySound();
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
};
