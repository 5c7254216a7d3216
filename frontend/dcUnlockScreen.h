// A newly unlocked car turning in the showroom before the next level; made
// per use with the car type's name. Leaving fades to black, then loads the
// current level (or, after the last one, shows the end screen).
#pragma once

#include "engine/core/dcCamera.h"
#include "engine/core/dcString.h"
#include "engine/gui/dcGUIScreen.h"

#include <cstdint>

class dcUnlockScreen : public dcGUIScreen {
public:
    // The last level; leaving after it shows the end screen.
    static constexpr int32_t LastLevel = 19;

    explicit dcUnlockScreen(const dcString& carType);

    // The showroom sky replaces the game's.
    void Enter() override;
    void Input() override;
    void Update() override;
    // The page, the car turning in its window, the fade over both.
    void DrawBackground() override;

    const dcString& GetCarType() const { return m_carType; }
    dcCamera& GetCamera() { return m_camera; }

    // 1 black, 0 clear.
    float fade = 1.0f;
    uint8_t leaving = 0;

private:
    void DrawCar();

    dcCamera m_camera;
    dcString m_carType;
};

// The car's turn about the vertical axis, radians; grows while it is drawn.
float& dcUnlockTurnAngle();
