/*
 * Fills the script hook table with plain functions that make, place and release cars and drivers.
 * Scripts hold car types as indices and cars and drivers as dcEntity pointers, so the functions
 * that take one check the index or cast the entity first, and do nothing or return null when that
 * fails. A typical path turns a name into an index, spawns a car from it and hands that car to
 * MakeAIDriver, whose result is then placed and started.
 */
#include "game/vehicles/dcVehicleScriptHooks.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "game/script/dcScriptHooks.h"
#include "game/vehicles/dcAIDriver.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarType.h"
#include "game/vehicles/dcDriver.h"
#include "game/layer/dcGameLayer.h"
#include "game/layer/dcPlayer.h"

namespace {

dcCarType* TypeAt(int32_t index)
{
    // An index outside the list gives null, including the -1 that CarTypeIndex returns for an
    // empty list, so callers test the result rather than the index.
    auto& types = dcPlayerCarTypes();
    return index >= 0 && index < static_cast<int32_t>(types.size()) ? types[static_cast<size_t>(index)].get()
                                                                     : nullptr;
}

int32_t CarTypeIndex(const dcString& name)
{
    if (dcPlayerCarTypes().empty()) {
        dcLogger::Error(dcGetLogger(), "No player car types; no car %s is made", name.c_str());
        return -1;
    }
    return dcCarTypeIndexByName(name, true);
}

dcEntity* SpawnCar(int32_t typeIndex, const dcVector3& position, const dcQuaternion& orientation,
                   const dcVector3& velocity)
{
    dcCarType* type = TypeAt(typeIndex);
    if (!type)
        return nullptr;
    auto* car = new dcCar_S(type);
    // The car belongs to this function until SpawnAt succeeds; a failed spawn deletes it, so the
    // script gets either a placed car or null.
    if (!car->SpawnAt(position, orientation, velocity, 0)) {
        delete car;
        return nullptr;
    }
    return car;
}

void DrawCarPreview(int32_t typeIndex, const dcMatrix& world, int32_t pass)
{
    if (dcCarType* type = TypeAt(typeIndex))
        type->DrawPreviewPass(world, pass);
}

// A driver that was destroyed has left the scene; its car's reference is
// cleared only when it is deleted.
dcEntity* CarDriver(dcEntity* car)
{
    auto* c = dynamic_cast<dcCar*>(car);
    dcEntity* driver = c ? c->driver : nullptr;
    dcScene* scene = driver ? driver->GetScene() : nullptr;
    // The driver counts only while its scene still finds this very object under its instance id;
    // the pointer comparison rules out another entity found in its place.
    return scene && scene->Find(driver->GetInstanceId()) == driver ? driver : nullptr;
}

void ReleaseCar(dcEntity* driver)
{
    if (auto* d = dynamic_cast<dcDriver*>(driver))
        d->AssignCar(nullptr);
}

dcEntity* MakeAIDriver(dcScene* scene, dcEntity* car, const std::vector<int32_t>& route)
{
    auto* c = dynamic_cast<dcCar*>(car);
    if (!scene || !c)
        return nullptr;
    auto* driver = new dcAIDriver;
    // The driver joins the scene before it is given the car, so a refused Add can delete it with
    // the car still untouched.
    if (!scene->Add(driver)) {
        delete driver;
        return nullptr;
    }
    driver->AssignCar(c);
    driver->mode = 0;
    driver->candidates = route;
    return driver;
}

void PlaceAIDriver(dcEntity* driver, const dcVector3& position, const dcQuaternion& orientation)
{
    if (auto* d = dynamic_cast<dcAIDriver*>(driver))
        d->PlaceAt(position, orientation);
}

void StartAIDriver(dcEntity* driver)
{
    if (auto* d = dynamic_cast<dcAIDriver*>(driver))
        d->StartAtNearestNode();
}

dcPlayer* MakeHumanDriver(dcScene* scene, int32_t carId, int32_t characterId)
{
    if (!scene)
        return nullptr;
    auto* player = new dcPlayer;
    player->SetCarId(carId);
    player->SetCharacterId(characterId);
    if (!scene->Add(player)) {
        delete player;
        return nullptr;
    }
    auto* driver = new dcHumanDriver;
    // The player is already in the scene at this point, so a refused driver is deleted alone and
    // the player is still returned, with no driver attached to it.
    if (!scene->Add(driver)) {
        delete driver;
        return player;
    }
    dcGameLayer* layer = dcGameLayer::Get();
    driver->Attach(player, layer ? layer->GetCamera() : nullptr);
    return player;
}

} // namespace

void dcInstallVehicleScriptHooks()
{
    dcScriptHooks& h = dcGetScriptHooks();
    h.carTypeIndex = &CarTypeIndex;
    h.spawnCar = &SpawnCar;
    h.drawCarPreview = &DrawCarPreview;
    h.carDriver = &CarDriver;
    h.releaseCar = &ReleaseCar;
    h.makeAIDriver = &MakeAIDriver;
    h.placeAIDriver = &PlaceAIDriver;
    h.startAIDriver = &StartAIDriver;
    h.makeHumanDriver = &MakeHumanDriver;
}
