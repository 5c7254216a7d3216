// The script nodes that keep state between firings: a counter that passes a
// firing on when its count meets a condition, a countdown, a random choice
// among the enabled targets and a node that waits for an input once fired.
#pragma once

#include "engine/input/dcInputCode.h"
#include "game/script/dcTrigger.h"

#include <cstdint>
#include <vector>

class dcCountTrigger : public dcTrigger {
    DC_DECLARE_ENTITY(dcCountTrigger);

public:
    dcCountTrigger();
    void Save(dcSerializeWriter* writer) override;
    // Also sets the count to the start value.
    void Load(dcSerializeReader* reader) override;

    // The condition of a mode (0 =, 1 !=, 2 <, 3 >, 4 <=, 5 >=, 6 divisible)
    // between count and limit; other modes never hold. Mode 6 with limit 0
    // never holds, and no count traps.
    static bool Passes(int32_t mode, int32_t count, int32_t limit);

    int32_t startValue = 0;
    int32_t limit = 0;
    int32_t count = 0;
    int32_t mode = 2;

private:
    void OnReset(void* payload);
    void OnFire(int32_t* sender);
    void OnText(dcTriggerTextRequest* request);
};

class dcTimeTrigger : public dcTrigger {
    DC_DECLARE_ENTITY(dcTimeTrigger);

public:
    dcTimeTrigger();
    void Save(dcSerializeWriter* writer) override;
    void Load(dcSerializeReader* reader) override;

    // Seconds left; 0 or less is idle.
    float remaining = 0.0f;
    float duration = 0.0f;

private:
    void OnReset(void* payload);
    void OnUpdate(float* dt);
    void OnFire(int32_t* sender);
    void OnText(dcTriggerTextRequest* request);
};

class dcRandomTrigger : public dcTrigger {
    DC_DECLARE_ENTITY(dcRandomTrigger);

public:
    dcRandomTrigger();
    void Save(dcSerializeWriter* writer) override;
    void Load(dcSerializeReader* reader) override;

    int32_t pickCount = 1;

private:
    void OnFire(int32_t* sender);
    void OnGetTargets(std::vector<int32_t>* out);
};

class dcKeyTrigger : public dcTrigger {
    DC_DECLARE_ENTITY(dcKeyTrigger);

public:
    dcKeyTrigger();
    void Save(dcSerializeWriter* writer) override;
    void Load(dcSerializeReader* reader) override;

    // Set by a firing, cleared by the first matching input; not stored.
    bool armed = false;
    std::vector<dcInputCode> codes;
    // 0 pressed, 1 released, 2 held; other modes never match.
    int32_t keyMode = 0;

private:
    void OnUserInput(void* payload);
    void OnFire(int32_t* sender);
};
