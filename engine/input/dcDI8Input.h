// The input device: keyboard, mouse and game controllers read as buffered
// events through the platform input layer, plus typed text. The characters
// typed wait among the key events; each poll hands them, at their place
// among its presses, to the window's character handler, which brings them
// back to TypeChar. Made once at start-up by dcCreateInputDevice.
#pragma once

#include "engine/core/dcArray.h"
#include "engine/input/dcInputDevice.h"
#include "os/osInput.h"

#include <cstdint>
#include <vector>

class dcLanguage;

// Where the device finds the current language for its names.
using dcLanguageSource = dcLanguage* (*)();

class dcDI8Input : public dcInputDevice {
public:
    // All fields cleared, last codes -1.
    dcDI8Input();
    // Shuts down (and stops being the program's device).
    ~dcDI8Input() override;
    dcDI8Input(const dcDI8Input&) = delete;
    dcDI8Input& operator=(const dcDI8Input&) = delete;

    void Init(dcWindow* window, bool exclusiveMouse) override;
    void Update(float frameTime) override;
    bool WasReleased(dcInputCode code) override;
    bool IsDown(dcInputCode code) override;
    bool WasPressed(dcInputCode code) override;
    bool Repeat(dcInputCode code, float delay, float interval) override;
    bool IsHeldFor(dcInputCode code, float seconds) override;
    dcString GetName(dcInputCode code) override;
    void PushTextTarget(dcTextTarget* target) override;
    void RemoveTextTarget(dcTextTarget* target) override;
    const dcMouseMovement* GetMouseMovement() override { return &m_mouseMovement; }
    const dcCursorPos* GetCursor() override { return &m_cursor; }
    void SetCursor(const dcCursorPos& cursor) override { m_cursor = cursor; }
    int32_t JoystickCount() override { return static_cast<int32_t>(m_joysticks.size()); }
    const dcJoystickAxes* GetJoystickAxes(int32_t index) override;

    // The window's character handler: appends to the newest text target,
    // 8 removes the last character.
    void TypeChar(int32_t character);

    // The names of GetName come from the language this returns (the engine's
    // current one); without it they are the placeholder texts.
    void SetLanguageSource(dcLanguageSource source) { m_language = source; }

    bool IsInitialised() const { return m_started; }
    dcInputCode LastPressedKey() const { return m_keyboard.lastPressed; }

private:
    // What keyboard, mouse and each controller share: held states, the
    // events of this poll, the last pressed code and its timer.
    struct Buttons {
        osInputDevice* device = nullptr;
        int32_t objectBase = 0;      // the layer's object of state 0
        dcInputCode codeBase = 0;    // the input code of state 0
        uint8_t states[256] = {};
        dcInputCode lastPressed = dcInputNone;
        float timer = 0.0f;
        osInputEvent events[64] = {};
        int32_t eventCount = 0;
        bool repeated = false; // Repeat fired in this poll
    };
    struct Joystick {
        Buttons buttons;
        dcJoystickAxes axes = {0.0f, 0.0f, 0.0f};
    };

    void Shutdown();
    void ResetKeyboardAndMouse();
    void UpdateKeyboard(float dt);
    void UpdateMouse(float dt);
    void UpdateJoystick(int32_t j, float dt);
    // One button event: state, and the last pressed code with its timer.
    static void ApplyButton(Buttons& b, int32_t index, dcInputCode code, bool down);
    // Takes the held states from the layer after its ring overflowed.
    static void Resync(Buttons& b, int32_t count);

    // The device record and the state index of a code; null for codes
    // without buttons (half-axes, none, a controller that does not exist).
    Buttons* ButtonsOf(dcInputCode code, int32_t* index);
    bool HasEvent(dcInputCode code, int32_t value);
    dcString Text(int32_t key);

    bool m_started = false;
    Buttons m_keyboard;
    dcArray<dcTextTarget*> m_textTargets; // newest first
    Buttons m_mouse;
    dcMouseMovement m_mouseMovement = {0.0f, 0.0f, 0.0f};
    dcCursorPos m_cursor = {0, 0};
    std::vector<Joystick> m_joysticks;
    dcWindow* m_window = nullptr;
    dcLanguageSource m_language = nullptr;
};

// Makes the one input device and makes it the program's device.
dcDI8Input* dcCreateInputDevice();
