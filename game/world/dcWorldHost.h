// What the world's objects ask of the running game: its world, scene, game
// mode, particle emitter, unit box and the players' cars. The game layer (a
// folder above) implements it and installs itself while it is the current
// layer; with none installed (a test that makes only a world) each asker
// does without, as it would without a game.
#pragma once

#include <cstdint>

class dcGameMode;
class dcMesh;
class dcParticleEmitter;
class dcScene;
class dcWorld;
class dcWorldCar;

class dcWorldHost {
public:
    virtual dcWorld& GetWorld() = 0;
    virtual dcScene* GetScene() const = 0;
    // The running game mode, null between games.
    virtual dcGameMode* GetGame() const = 0;
    // The one emitter every particle of the game comes from.
    virtual dcParticleEmitter& GetParticleEmitter() = 0;
    virtual dcMesh* GetUnitBox() const = 0;
    // The players of the running game, in their order, and the car each
    // drives (null for none).
    virtual int32_t PlayerCount() const = 0;
    virtual dcWorldCar* PlayerCar(int32_t player) const = 0;

protected:
    ~dcWorldHost() = default;
};

// The installed host, null when none is.
dcWorldHost* dcGetWorldHost();
// The game layer installs itself when it becomes current and takes itself
// away when it goes.
void dcSetWorldHost(dcWorldHost* host);

// The running game's world, null without a host.
dcWorld* dcGetWorld();
