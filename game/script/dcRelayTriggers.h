// The script nodes that shape a script's flow without touching the world:
// relays pass a firing on (start, dummy, delay, end of game) and switches
// enable, disable or reset their targets instead of firing them.
#pragma once

#include "game/script/dcTrigger.h"

// Relays whether enabled or not; the loader fires it as a root.
class dcStartTrigger : public dcTrigger {
    DC_DECLARE_ENTITY(dcStartTrigger);

public:
    dcStartTrigger();

private:
    void OnFire(int32_t* sender);
};

// Relays when enabled, and passes "dcTriggerReset" on to its targets
// whether enabled or not.
class dcDummyTrigger : public dcTrigger {
    DC_DECLARE_ENTITY(dcDummyTrigger);

public:
    dcDummyTrigger();

private:
    void OnReset(void* payload);
    void OnFire(int32_t* sender);
};

// A relay that handles "dcTriggerDelay", so any firing that reaches it among
// siblings fires it after them.
class dcDelayTrigger : public dcTrigger {
    DC_DECLARE_ENTITY(dcDelayTrigger);

public:
    dcDelayTrigger();

private:
    void OnFire(int32_t* sender);
    void OnDelay(void* payload);
};

// Relays whether enabled or not. Its two flags are kept in the dump and not
// interpreted.
class dcEndGame : public dcTrigger {
    DC_DECLARE_ENTITY(dcEndGame);

public:
    dcEndGame();
    void Save(dcSerializeWriter* writer) override;
    void Load(dcSerializeReader* reader) override;

    bool flag1 = false;
    bool flag2 = false;

private:
    void OnFire(int32_t* sender);
};

// The switches: when enabled and fired, each target in the scene gets the
// switch's message; nothing is fired.
class dcEnableTrigger : public dcTrigger {
    DC_DECLARE_ENTITY(dcEnableTrigger);

public:
    dcEnableTrigger();

private:
    void OnFire(int32_t* sender);
};

class dcDisableTrigger : public dcTrigger {
    DC_DECLARE_ENTITY(dcDisableTrigger);

public:
    dcDisableTrigger();

private:
    void OnFire(int32_t* sender);
};

class dcResetTrigger : public dcTrigger {
    DC_DECLARE_ENTITY(dcResetTrigger);

public:
    dcResetTrigger();

private:
    void OnFire(int32_t* sender);
};
