// The city's road traffic around the players: a fixed fleet of traffic cars
// made once per game, most of them parked out of the world. On every fixed
// step the simulating manager takes back at most one car that fell far
// behind every player and is not on screen, or else puts one parked car on
// a road node in the ring 1500 to 2000 units around the players, as far as
// the level's density allows. dcTraffic_S decides (host and single player)
// and tells the clients through three small records; dcTraffic_C repeats
// them. Both keep their lists in the same order, so the records address
// cars by list index. The load screen makes the manager; the game mode's
// car choice sets `populated`.
#pragma once

#include "game/population/dcFleetManager.h"

#include <cstdint>
#include <memory>
#include <vector>

class dcNetRecordShape;
class dcPhysicsSphere;
class dcTrafficCar;
struct dcCarType;
struct dcCollisionCullMessage;
class dcGraphNode;

// "dcCreateCarMessage" (8 bytes): a car was made and parked.
struct dcCreateCarRecord {
    int32_t instanceId; // 0 while it is in no scene; clients ignore it
    int32_t typeId;
};
// "dcAddCarMessage" (16 bytes): parked car index went onto node index.
using dcAddCarRecord = dcFleetAddRecord;
// "dcDelCarMessage" (4 bytes): active car index was taken out.
struct dcDelCarRecord {
    int32_t activeIndex;
};
static_assert(sizeof(dcCreateCarRecord) == 8 && sizeof(dcAddCarRecord) == 16 && sizeof(dcDelCarRecord) == 4,
              "the traffic records are 8, 16 and 4 bytes");

extern const int32_t dcMsgCreateCar; // "dcCreateCarMessage"
extern const int32_t dcMsgAddCar;    // "dcAddCarMessage"
extern const int32_t dcMsgDelCar;    // "dcDelCarMessage"

// The shapes every traffic record from the host is held to.
dcNetRecordShape dcCreateCarShape();
dcNetRecordShape dcAddCarShape();
dcNetRecordShape dcDelCarShape();

class dcTraffic : public dcFleetManager {
    DC_DECLARE_ENTITY(dcTraffic);

public:
    static constexpr int32_t kFleet = 128;
    static constexpr int32_t kCabWeight = 8;
    static constexpr float kRingInner = 1500.0f;
    static constexpr float kRingOuter = 2000.0f;
    static constexpr float kKeepDistance = 2500.0f;

    ~dcTraffic() override;

    const std::vector<dcTrafficCar*>& Active() const { return activeCars; }
    const std::vector<dcTrafficCar*>& Parked() const { return parkedCars; }

protected:
    dcTraffic();

    // The three records; the client applies them, the host passes them on.
    virtual void OnCreateCar(dcCreateCarRecord* record, int32_t size, int32_t extra) = 0;
    virtual void OnAddCar(dcAddCarRecord* record, int32_t size, int32_t extra) = 0;
    virtual void OnDelCar(dcDelCarRecord* record, int32_t size, int32_t extra) = 0;

    // Moves a car between the lists, taking it out of the world or putting
    // it on the node.
    void Park(size_t activeIndex);
    void Unpark(size_t parkedIndex, dcGraphNode* node, int32_t seed, int32_t instanceId);
    void ParkAll() override;
    // Deletes every parked car.
    void DeleteParked();

    std::vector<dcTrafficCar*> activeCars;
    std::vector<dcTrafficCar*> parkedCars;
};

// The simulating manager.
class dcTraffic_S : public dcTraffic {
    DC_DECLARE_ENTITY(dcTraffic_S);

public:
    dcTraffic_S();
    ~dcTraffic_S() override;

    // Once the car types are loaded and while no car is made: one car of
    // each TRUCK type, then 128 drawn from the other types (each CAB type
    // eight times as likely), each announced on a host; then populated.
    void Populate() override;
    // The same in slices, for a load screen that must keep drawing: the car
    // types and the trucks at the first call, then as many cars as `seconds`
    // hold at kCarSeconds a car (at least one a call). Counted, not timed: a
    // busy machine takes the same calls as an idle one, so the frames of a
    // load and the random draws after it repeat. True once done, as Populate
    // would have left it; the cars come in the order Populate makes them.
    bool PopulateFor(float seconds);
    // What one car is reckoned to take to make.
    static constexpr float kCarSeconds = 0.0005f;
    // Every fixed step: the rings around the players' cars, then the spawn
    // and despawn pass.
    void Update(float dt) override;
    // At most `count` cars placed, unless a car was taken back first.
    void SpawnAndDespawn(int32_t count);
    // Tries the record: false when the node has no links or the probe
    // found the place taken.
    bool TryPlace(const dcAddCarRecord& record);

    int32_t overlapCount = 0;
    dcPhysicsSphere* GetProbe() const { return m_probe.get(); }

private:
    // A sliced populate under way: the types the fleet is drawn from and
    // the cars of it made so far (-1: none started).
    std::vector<dcCarType*> m_fleetPool;
    int32_t m_fleetMade = -1;

public:

protected:
    void OnCreateCar(dcCreateCarRecord* record, int32_t size, int32_t extra) override;
    void OnAddCar(dcAddCarRecord* record, int32_t size, int32_t extra) override;
    void OnDelCar(dcDelCarRecord* record, int32_t size, int32_t extra) override;
    virtual void OnUpdate(float* dt, int32_t size, int32_t extra);
    // "dcCollisionCull" of the placement probe's pairs: culled and counted.
    virtual void OnCollisionCull(dcCollisionCullMessage* message, int32_t size, int32_t extra);

private:
    // One car of the type, parked and announced.
    void Make(dcCarType* type);

    std::unique_ptr<dcPhysicsSphere> m_probe;
};

// The client's mirror of the host's manager.
class dcTraffic_C : public dcTraffic {
    DC_DECLARE_ENTITY(dcTraffic_C);

public:
    dcTraffic_C();
    ~dcTraffic_C() override;

protected:
    // Each checks its indices against this manager's lists and the road
    // graph; a record that names none is refused through the client
    // scene's counted log.
    void OnCreateCar(dcCreateCarRecord* record, int32_t size, int32_t extra) override;
    void OnAddCar(dcAddCarRecord* record, int32_t size, int32_t extra) override;
    void OnDelCar(dcDelCarRecord* record, int32_t size, int32_t extra) override;
};
