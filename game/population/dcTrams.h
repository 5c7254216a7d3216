// The city's trams on the rail graph: nine tram cars, three of each model,
// put into the world as trains of three (models 1, 2 and 3 one behind the
// other along the rail) on a node 3000 to 4000 units from the players'
// cars, and taken out whole once a train is off screen and farther than
// 5000 units from every player. dcTrams_S decides and, on a host, tells
// the clients through three small records; dcTrams_C repeats them. The
// load screen makes the manager and starts it in single player only; the
// world calls Update while the game has started.
#pragma once

#include "game/population/dcFleetManager.h"
#include "game/world/dcNodeGraph.h"

#include <cstdint>
#include <vector>

class dcNetRecordShape;
class dcScene;
class dcTramObject;

// "dcCreateTramMessage" (8 bytes): a car was made and parked.
struct dcCreateTramRecord {
    int32_t instanceId; // 0 while it is in no scene
    int32_t modelIndex; // 0..2
};
// "dcAddTramMessage" (16 bytes): a train starts on the rail node. Its three
// cars take the ids instanceId, + 1 and + 2; the parked index (rand() mod
// the parked count) chooses nothing.
using dcAddTramRecord = dcFleetAddRecord;
// "dcDelTramMessage" (4 bytes): the train goes.
struct dcDelTramRecord {
    int32_t trainIndex;
};
static_assert(sizeof(dcCreateTramRecord) == 8 && sizeof(dcAddTramRecord) == 16 && sizeof(dcDelTramRecord) == 4,
              "the tram records are 8, 16 and 4 bytes");

extern const int32_t dcMsgCreateTram; // "dcCreateTramMessage"
extern const int32_t dcMsgAddTram;    // "dcAddTramMessage"
extern const int32_t dcMsgDelTram;    // "dcDelTramMessage"

dcNetRecordShape dcCreateTramShape();
dcNetRecordShape dcAddTramShape();
dcNetRecordShape dcDelTramShape();

class dcTrams : public dcFleetManager {
    DC_DECLARE_ENTITY(dcTrams);

public:
    static constexpr int32_t kFleet = 9;
    static constexpr int32_t kTrainCars = 3;
    static constexpr float kRingInner = 3000.0f;
    static constexpr float kRingOuter = 4000.0f;
    static constexpr float kKeepDistance = 5000.0f;
    static constexpr float kSpacing = 800.0f;
    static constexpr int32_t kMostFailures = 16;
    // Cars of a train stand this many times their half length apart.
    static constexpr float kCarGap = 1.8f;

    ~dcTrams() override;

    const std::vector<dcTramObject*>& Active() const { return activeCars; }
    const std::vector<dcTramObject*>& Parked() const { return parkedCars; }
    // The train indices in use, in placing order.
    std::vector<int32_t> Trains() const;

protected:
    dcTrams();

    virtual void OnCreateTram(dcCreateTramRecord* record, int32_t size, int32_t extra) = 0;
    virtual void OnAddTram(dcAddTramRecord* record, int32_t size, int32_t extra) = 0;
    virtual void OnDelTram(dcDelTramRecord* record, int32_t size, int32_t extra) = 0;

    // Three parked cars (models 1, 2, 3) onto the rail from the record's
    // node; false (nothing placed) when the cars, the node or the rail
    // walk do not allow a whole train.
    bool AddTrain(const dcAddTramRecord& record);
    // Every car of the train back to the parked list.
    void RemoveTrain(int32_t trainIndex);
    // Whether a train's ids (the record's and the two after it) are ids.
    static bool IdsFit(int32_t instanceId);
    // Whether they fit and are free in the scene for every car that must
    // still enter it.
    static bool IdsFree(int32_t instanceId, dcTramObject* const* cars, const dcScene* scene);
    // The first rail that cannot hold a train, logged once for the manager.
    void BrokenRail(int32_t startNode, dcRailWalk walk, int32_t where);
    void ParkAll() override;
    void DeleteAll();

    std::vector<dcTramObject*> activeCars;
    std::vector<dcTramObject*> parkedCars;

private:
    bool m_brokenRailLogged = false;
};

class dcTrams_S : public dcTrams {
    DC_DECLARE_ENTITY(dcTrams_S);

public:
    dcTrams_S();
    ~dcTrams_S() override;

    // Nine cars of the models 0, 1, 2, 0, 1, 2, ... each announced on a
    // host; then populated.
    void Populate() override;
    // The rings around the players' cars, then one spawn and despawn pass.
    void Update(float dt) override;
    void SpawnAndDespawn(int32_t count);

protected:
    void OnCreateTram(dcCreateTramRecord* record, int32_t size, int32_t extra) override;
    void OnAddTram(dcAddTramRecord* record, int32_t size, int32_t extra) override;
    void OnDelTram(dcDelTramRecord* record, int32_t size, int32_t extra) override;
};

class dcTrams_C : public dcTrams {
    DC_DECLARE_ENTITY(dcTrams_C);

public:
    dcTrams_C();
    ~dcTrams_C() override;

protected:
    void OnCreateTram(dcCreateTramRecord* record, int32_t size, int32_t extra) override;
    void OnAddTram(dcAddTramRecord* record, int32_t size, int32_t extra) override;
    void OnDelTram(dcDelTramRecord* record, int32_t size, int32_t extra) override;
};
