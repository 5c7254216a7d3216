// Helpers of the game layer's tests: an input device a test presses keys on,
// an entity that records the messages of a frame, one that takes none, and a
// game mode without rules.
#pragma once

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcEntity.h"
#include "engine/input/dcInputDevice.h"
#include "engine/runtime/dcEngine.h"
#include "game/services/dcGameMode.h"
#include "game/world/dcWorldMessages.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace layertest {

// Keys held as the test sets them; a key pressed with Press is seen as
// pressed by the next poll only, as a real press is.
class ScriptedInput : public dcInputDevice {
public:
    void Press(std::set<dcInputCode> codes) { m_queued = std::move(codes); }
    void Init(dcWindow*, bool) override {}
    void Update(float) override
    {
        ++polls;
        pressed = std::move(m_queued);
        m_queued.clear();
    }
    bool WasReleased(dcInputCode) override { return false; }
    bool IsDown(dcInputCode code) override { return down.count(code) != 0; }
    bool WasPressed(dcInputCode code) override { return pressed.count(code) != 0; }
    bool Repeat(dcInputCode code, float, float) override { return pressed.count(code) != 0; }
    bool IsHeldFor(dcInputCode, float) override { return false; }
    dcString GetName(dcInputCode) override { return dcString::MakeEmpty(); }
    void PushTextTarget(dcTextTarget*) override {}
    void RemoveTextTarget(dcTextTarget*) override {}
    const dcMouseMovement* GetMouseMovement() override { return &mouse; }
    const dcCursorPos* GetCursor() override { return &cursor; }
    void SetCursor(const dcCursorPos&) override {}
    int32_t JoystickCount() override { return 0; }
    const dcJoystickAxes* GetJoystickAxes(int32_t) override { return &axes; }

    std::set<dcInputCode> down;
    std::set<dcInputCode> pressed;
    dcMouseMovement mouse{};
    dcCursorPos cursor{};
    dcJoystickAxes axes{};
    int32_t polls = 0;

private:
    std::set<dcInputCode> m_queued;
};

// Takes "dcUserInput", "dcUpdate" and "dcGameReset" and writes each down
// (as "I", "U" and "R") with its float payload.
class Recorder : public dcEntity {
public:
    dcString GetClassName() const override { return dcString::FromChars("Recorder"); }
    int32_t GetClassId() const override { return 11; }
    bool HandlesMessage(int32_t id) const override
    {
        return id == dcMsgUserInput || id == dcMsgUpdate || id == dcMsgGameReset;
    }
    bool HandleMessage(int32_t id, void* payload, int32_t size, int32_t) override
    {
        float value = 0.0f;
        if (size == 4)
            std::memcpy(&value, payload, 4);
        if (id == dcMsgUserInput) {
            log += 'I';
            inputs.push_back(value);
        } else if (id == dcMsgUpdate) {
            log += 'U';
            updates.push_back(value);
        } else if (id == dcMsgGameReset) {
            log += 'R';
        }
        return true;
    }
    int32_t Count(char c) const
    {
        int32_t n = 0;
        for (char x : log)
            n += x == c ? 1 : 0;
        return n;
    }
    void Clear()
    {
        log.clear();
        inputs.clear();
        updates.clear();
    }

    std::string log;
    std::vector<float> inputs;
    std::vector<float> updates;
};

// An entity that takes no message at all.
class Idle : public dcEntity {
public:
    dcString GetClassName() const override { return dcString::FromChars("Idle"); }
    int32_t GetClassId() const override { return 12; }
    bool HandlesMessage(int32_t) const override { return false; }
    bool HandleMessage(int32_t, void*, int32_t, int32_t) override { return false; }
};

// A game mode of no rules: its flags are the test's to set.
class TestGameMode : public dcGameMode {
public:
    dcString GetClassName() const override { return dcString::FromChars("TestGameMode"); }
    int32_t GetClassId() const override { return 21; }
    bool HandlesMessage(int32_t) const override { return false; }
    bool HandleMessage(int32_t, void*, int32_t, int32_t) override { return false; }
};

} // namespace layertest
