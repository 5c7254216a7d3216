// What the road traffic (dcTraffic) and the trams (dcTrams) share as
// managers of a fleet of cars kept parked out of the world and put on a
// graph around the players: the density and populated flag, the spawn
// rings, the scene the cars enter, and the host's record traffic (the
// simulating form passes its own records through its message map, which
// sends them on to every client; the client form refuses a record that
// names nothing of its own through the client scene's counted log).
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcVector.h"
#include "game/world/dcGraphSearch.h"
#include "game/world/dcWorld.h"

#include <cstdint>
#include <vector>

class dcNetRecordShape;
class dcPhysicsWorld;
class dcScene;

// The record that puts parked cars onto a node (16 bytes): the traffic's
// "dcAddCarMessage" and the trams' "dcAddTramMessage".
struct dcFleetAddRecord {
    int32_t parkedIndex;
    int32_t nodeIndex;
    int32_t instanceId;
    int32_t seed;
};
static_assert(sizeof(dcFleetAddRecord) == 16, "the add records are 16 bytes");
// Its shape under the message name: a parked index up to the most cars a
// fleet may have, a node index, an instance id and a seed.
dcNetRecordShape dcFleetAddShape(const char* name, int32_t mostCars);

class dcFleetManager : public dcEntity, public dcPopulationManager {
public:
    // The world forgets a manager that goes.
    ~dcFleetManager() override;

    // Makes the fleet (the simulating form); nothing in the client form.
    virtual void Populate() {}
    // Nothing in either form.
    virtual void Restart() {}
    // The population manager's update; nothing but in the simulating form.
    void Update(float) override {}

    const std::vector<dcSpawnRing>& Rings() const { return spawnRings; }

    // Share of the fleet that may be out at once, 0 to 1.
    float density = 0.0f;
    // Set by Populate (and by the cab games' car choice for the traffic);
    // nothing moves while it is 0.
    uint8_t populated = 0;
    // Where the cars live: the game world's physics unless set before the
    // first car is made (a test's second machine).
    dcPhysicsWorld* physics = nullptr;

protected:
    // Where a ring around a player is centred: the player (in a car or on
    // foot), or the player's car alone (no car, no ring).
    enum class RingCentre { kPlayer, kCar };

    // Whether the game layer hosts a networked game.
    static bool Hosting();
    // The scene the cars enter: the manager's own, else the game scene.
    dcScene* CarScene() const;
    // Rebuilds the rings: one per player of the game layer with a car, at
    // the centre plus half the car's velocity, radii in units.
    void MakeRings(RingCentre centre, float inner, float outer);
    // Whether some ring's centre lies within the distance of the point.
    bool NearARing(const dcVector3& point, float distance) const;
    // Whether more cars may go out: more parked than (1 - density) of the
    // fleet.
    bool MayPlace(size_t parked, int32_t fleet) const;

    // Passes the record through the own message map, which sends it to
    // every client; only on a host.
    template <typename Record>
    void Announce(int32_t messageId, Record record)
    {
        if (Hosting())
            HandleMessage(messageId, &record, static_cast<int32_t>(sizeof(record)), 0);
    }
    // The simulating form's handlers: the record on to every client through
    // the server scene the manager is in (none offline).
    void SendToClients(int32_t messageId, void* record, int32_t size);
    // The client form's refusal of a record naming nothing it has.
    void Refuse(int32_t messageId, const dcString& why);

    // "dcGameReset": every active car parked, then the manager goes with
    // the game.
    virtual void OnGameReset();
    // Every active car out of the world and onto the parked list.
    virtual void ParkAll() = 0;

    std::vector<dcSpawnRing> spawnRings;
};
