/*
 * Keeps what a fleet's manager needs whatever its cars are: rings around the players, the limit on
 * cars out at once, and the passing on or refusing of records. The rings are rebuilt from the game
 * layer's players and then asked about distances. The world holds plain pointers to its managers,
 * so a manager clears its own on the way out.
 */
#include "game/population/dcFleetManager.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcNetRecordShape.h"
#include "engine/net/dcServerScene.h"
#include "game/layer/dcGameLayer.h"
#include "game/layer/dcPlayer.h"
#include "game/world/dcWorldCar.h"

#include <cstddef>

dcNetRecordShape dcFleetAddShape(const char* name, int32_t mostCars)
{
    // The handlers hold the node index to this machine's graph.
    constexpr int32_t kMostNodes = 1 << 20;
    using R = dcFleetAddRecord;
    // Both indices start at 0 because an add record must name a real car and node, unlike a state
    // record, where -1 is allowed.
    return dcNetRecordShape(name, sizeof(R))
        .IntRange("parked index", offsetof(R, parkedIndex), 0, mostCars)
        .IntRange("node index", offsetof(R, nodeIndex), 0, kMostNodes)
        .InstanceId("instance", offsetof(R, instanceId), false)
        .Int("seed", offsetof(R, seed));
}

dcFleetManager::~dcFleetManager()
{
    dcWorld* world = dcGetWorld();
    if (!world)
        return;
    // Only a pointer to this very manager is cleared, so destroying a second one leaves the
    // world's registered manager in place.
    if (world->trafficManager == this)
        world->trafficManager = nullptr;
    if (world->tramManager == this)
        world->tramManager = nullptr;
}

bool dcFleetManager::Hosting()
{
    dcGameLayer* layer = dcGameLayer::Get();
    return layer && layer->GetServer() != nullptr;
}

dcScene* dcFleetManager::CarScene() const
{
    if (GetScene())
        return GetScene();
    dcGameLayer* layer = dcGameLayer::Get();
    return layer ? layer->GetScene() : nullptr;
}

void dcFleetManager::MakeRings(RingCentre centre, float inner, float outer)
{
    spawnRings.clear();
    dcGameLayer* layer = dcGameLayer::Get();
    if (!layer)
        return;
    for (dcPlayer* player : layer->Players()) {
        dcWorldCar* car = player ? player->GetCar() : nullptr;
        if (!car)
            continue;
        dcVector3 at;
        if (centre == RingCentre::kCar)
            car->GetPosition(at);
        else
            at = player->GetPosition();
        dcSpawnRing ring{};
        // The centre leads by half a second of travel: at 40 units a second it lies 20 ahead. The
        // car's velocity is used even when the centre is the player.
        ring.centre = at + car->GetLinearVelocity() * 0.5f;
        // Radii are kept squared, so 1000 is stored as 1000000 and must be compared with squared
        // distances.
        ring.outer = outer * outer;
        ring.inner = inner * inner;
        spawnRings.push_back(ring);
    }
}

// Measures to the centres only and ignores the rings' own radii; without rings the answer is
// false.
bool dcFleetManager::NearARing(const dcVector3& point, float distance) const
{
    const float distanceSq = distance * distance;
    for (const dcSpawnRing& ring : spawnRings)
        if ((ring.centre - point).LengthSq() < distanceSq)
            return true;
    return false;
}

bool dcFleetManager::MayPlace(size_t parked, int32_t fleet) const
{
    // With 40 cars and a density of 0.25 more than 30 must be parked, so placing stops once 10 are
    // out. A density of 0 lets none out.
    return static_cast<float>(parked) > (1.0f - density) * static_cast<float>(fleet);
}

void dcFleetManager::SendToClients(int32_t messageId, void* record, int32_t size)
{
    if (auto* scene = dynamic_cast<dcServerScene*>(GetScene()); scene && record)
        scene->Send(GetInstanceId(), messageId, record, size, 0);
}

void dcFleetManager::Refuse(int32_t messageId, const dcString& why)
{
    if (auto* scene = dynamic_cast<dcClientScene*>(GetScene()))
        scene->RefuseRecord(messageId, why.c_str());
    else
        dcLogger::Warning(dcGetLogger(), "%s: Ignored a record: %s", GetClassName().c_str(), why.c_str());
}

void dcFleetManager::OnGameReset()
{
    // Parking comes first, while the derived manager is whole; the base destructor could not reach
    // its override.
    ParkAll();
    Destroy();
}
