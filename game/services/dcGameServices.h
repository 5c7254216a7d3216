// What the game layer reaches above its own folder: the front end's display
// modes, main menu, configuration file and high-score table, and the
// effects and weapons the layer makes and drives. The front end installs
// them at start-up; where one is missing (a test that starts only the
// layer) each use of it does nothing.
#pragma once

#include "engine/core/dcVector.h"

#include <cstdint>
#include <memory>
#include <vector>

class MLP;
class Video;
class dcCamera;
class dcGameLayer;
class dcParticle;
class dcScene;
struct dcHighScoreEntry;

struct dcFrontEndHooks {
    // Saves the configuration and switches display and sound to the game.
    void (*enterGameMode)() = nullptr;
    // The slow half of it, which a load screen does behind its fade-out, in
    // the frames before the switch, one call a frame until it answers true:
    // the display to the game's mode and the configuration's save under way
    // (enterGameMode then finds both done).
    bool (*prepareGameMode)() = nullptr;
    // Back to the menus' display and sound.
    void (*enterMenuMode)() = nullptr;
    MLP* (*getMainMenu)() = nullptr;
    // The main menu's item that returns to the running game.
    void (*setResumeItem)(uint8_t flag) = nullptr;
    // Writes the configuration file (progress after a won level).
    void (*saveConfig)() = nullptr;
    // Adds a won level's result to the high-score table and switches to the
    // table, where a result that made it gets its player's name.
    void (*showHighScores)(const dcHighScoreEntry& entry) = nullptr;
};

dcFrontEndHooks& dcGetFrontEndHooks();

// The effects the layer owns for the run: the shared particle makers and
// renderer, the world's decal renderer and steamer, the lens flare of the
// running game; and the weapons' pools and sound cooldowns.
class dcGameEffects {
public:
    virtual ~dcGameEffects() = default;
    // A new lens flare in the scene, replacing the last load's.
    virtual void MakeLensFlare(dcScene* scene) = 0;
    // Nothing before the first load.
    virtual void SetFlareDirection(const dcVector3& direction) = 0;
    // The shared emitter's active particles, before the screen passes.
    virtual void RenderParticles(dcCamera* camera, const std::vector<dcParticle*>& particles) = 0;
    // Every live explosion, grenade, rocket and homing missile back to its
    // pool, in that order.
    virtual void ReleaseProjectiles() = 0;
    // The grenade and rocket explosion sounds' cooldowns, by the frame time.
    virtual void LowerSoundCooldowns(float dt) = 0;
    // Around the world's walk of a render pass: what the effects gather
    // while it walks (the cars' lights) is drawn together at its end.
    virtual void BeginPass(int32_t /*pass*/) {}
    virtual void EndPass(dcCamera* /*camera*/, int32_t /*pass*/) {}
};

// Called by the layer's constructor, after the commands and load steps;
// makes the effects on the layer's world and scene (video may be null).
using dcGameEffectsMaker = std::unique_ptr<dcGameEffects> (*)(dcGameLayer& layer, Video* video);
void dcSetGameEffectsMaker(dcGameEffectsMaker maker);
dcGameEffectsMaker dcGetGameEffectsMaker();

// The "No blood" switch: the text of language key 666 is "No blood"; the
// blood effects read it. Looked up at the first read after the game layer
// is made, so a language without the key is warned about only where blood
// would be drawn.
bool dcNoBlood();
// The next read looks the key up again (the game layer's constructor).
void dcForgetNoBlood();
