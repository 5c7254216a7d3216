// One participant of a game: its car's entity id, its on-foot figure's
// entity id (0 for none) and whether it sits in its car. The car and the
// figure are looked up by id in the player's scene every time, so a player
// never holds a pointer to an entity that has gone. The camera and
// targeting queries sent to a player go on to the body it occupies.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcKept.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"

#include <cstdint>
#include <vector>

class dcWorldCar;

// True when a player of the running game (the game layer's players) belongs
// to the network client clientId and has the car carId: the only connection
// whose car input the host takes for that car.
bool dcClientDrivesCar(int32_t clientId, int32_t carId);

class dcPlayer : public dcEntity {
    DC_DECLARE_ENTITY(dcPlayer);

public:
    dcPlayer();
    // A game mode whose local player this was forgets it.
    ~dcPlayer() override;

    void SetCarId(int32_t id) { m_carId = id; }
    void SetCharacterId(int32_t id) { m_characterId = id; }
    int32_t GetCarId() const { return m_carId; }
    int32_t GetCharacterId() const { return m_characterId; }

    // Null when the id is 0, when the id names nothing in the scene or when
    // what it names is no car.
    dcWorldCar* GetCar() const;
    // The entity the car id names, whatever it is (null as above otherwise).
    dcEntity* GetCarEntity() const { return Find(m_carId); }
    // The on-foot figure, looked up the same way.
    dcEntity* GetCharacter() const;
    // The occupied body's place; the origin without that body.
    dcVector3 GetPosition() const;
    // The occupied body's health is 0, or the body is missing.
    bool IsDead() const;
    bool OwnsEntity(const dcEntity* entity) const;
    const std::vector<int32_t>& GetListeners() const { return m_listeners; }

    dcString name;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Nonzero while the player drives its car.
    uint8_t inCar = 1;
    // Rewritten by the human driver: the figure stands near the intact car.
    uint8_t canEnterCar = 0;
    // The network client whose player this is, on the host: its
    // "dcCarInput" moves this player's car and no other. 0 for a player whose
    // input never crosses the network.
    int32_t clientId = 0;

protected:
    virtual void OnGameReset();
    virtual void OnSceneAdd();
    // Removing the player deletes its bodies.
    virtual void OnSceneDel();
    // The queries go to the occupied body with the caller's record; not
    // handled without that body.
    virtual dcHandled Forward(int32_t id, void* payload, int32_t size);
    dcHandled OnCamOrientation(void* payload, int32_t size, int32_t extra);
    dcHandled OnOrientation(void* payload, int32_t size, int32_t extra);
    dcHandled OnTargetMessage(void* payload, int32_t size, int32_t extra);
    dcHandled OnGetGeometry(void* payload, int32_t size, int32_t extra);
    dcHandled OnCamModeOverride(void* payload, int32_t size, int32_t extra);
    dcHandled OnCamMode(void* payload, int32_t size, int32_t extra);
    virtual void OnAddListener(int32_t* id, int32_t size, int32_t extra);
    virtual void OnDelListener(int32_t* id, int32_t size, int32_t extra);

private:
    dcEntity* Find(int32_t id) const;
    dcEntity* Occupied() const { return Find(inCar ? m_carId : m_characterId); }

    // The entity GetCar cast last: the cast across the car's classes
    // searched them all at every question.
    mutable dcKeptCast<dcWorldCar> m_castCar;

    std::vector<int32_t> m_listeners;
    int32_t m_characterId = 0;
    int32_t m_carId = 0;
};
