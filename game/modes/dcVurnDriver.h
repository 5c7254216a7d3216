// The driver of the player's cab in the single-player games: every world
// step it turns the key bindings into the cab's input record (a full stop
// while the cab is in a canal), and in pass 29 it draws the cab's dashboard:
// the health bar, the special's or boost's text, the side panels, the
// speedometer and tachometer with their needles, and the mini-map. The car
// choice of each single-player game makes one for the chosen cab.
#pragma once

#include "game/vehicles/dcDriver.h"

#include <cstdint>
#include <vector>

class Texture;
class dcCarSpecial;

// "dcVurnSpecialGetName": asks a car's special for its dashboard text; the
// 4-byte payload is the dcString* it fills.
extern const int32_t dcMsgVurnSpecialGetName;

class dcVurnDriver : public dcDriver {
    DC_DECLARE_ENTITY(dcVurnDriver);

public:
    static constexpr int32_t kDashboardPass = 29;

    // The dashboard textures; HUD and both panels shown.
    dcVurnDriver();
    ~dcVurnDriver() override;

    // "dcUserInput": one world step of the keys.
    void OnUserInput(void*);
    // "dcRender": the dashboard in its pass while the HUD is shown.
    void OnRender(void* params);
    // What the dashboard draws this frame, in order, in screen pixels.
    void BuildDashboard(const dcCamera* camera, std::vector<dcHudItem>& items);

    // The needles' angles in degrees: the speedometer's for the speed in
    // units per second, the tachometer's for the engine's rev share.
    static float SpeedNeedleDegrees(float speed);
    static float TachoNeedleDegrees(float revShare);
    // The health bar's colour for the share of health left: red through
    // yellow to green with its square.
    static dcColor HealthColour(float share);
    // The entity part of a car's special, which the dashboard asks for its
    // text; installed by the specials (null: a special shows no text).
    static dcEntity* (*specialEntity)(dcCarSpecial* special);

    enum Textures { kSpeedoArrow, kTachoArrow, kSpeedoMeter, kTachoMeter, kLeftPanel, kRightPanel, kTextureCount };
    Texture* GetTexture(int32_t which) const { return m_textures[which]; }
    const dcCarInputRecord& LastInput() const { return m_lastInput; }

    // Scroll Lock flips it; nothing of the cab's HUD draws while it is 0.
    uint8_t hudShown = 1;
    uint8_t rightPanelShown = 1;
    // The multiplayer games clear it; the single-player dashboard strip
    // shows the street, fare, destination and tip meter only while set.
    uint8_t leftPanelShown = 1;

private:
    // While the node display is on: lines from the car to every road node
    // and from the world's origin to the car, once a frame.
    void DrawInspectionLines();
    // Leaving the scene ends the player, and the cab with it.
    void OnSceneDel(void*) { DestroyBoundPlayer(); }

    Texture* m_textures[kTextureCount] = {};
};
