// What the car, driver and remover nodes do when fired.
#include "engine/core/dcClassInfo.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "game/script/dcActionTriggers.h"
#include "game/script/dcScriptHooks.h"
#include "game/layer/dcEntityCamera.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcNodeGraph.h"
#include "game/layer/dcPlayer.h"
#include "game/world/dcWorldMessages.h"
#include "game/world/dcWorldObject.h"

#include <unordered_set>

namespace {

// Compared with GetClassId to tell what kind of entity an answered id stands for.
const int32_t kCarClass = dcHashName("dcCar");
const int32_t kCharacterClass = dcHashName("dcCharacter");

// Nodes keep ids instead of pointers, since an entity may be deleted between firings; an id that
// is 0 or gone gives null here.
dcEntity* Lookup(dcScene* scene, int32_t id)
{
    return id != 0 && scene ? scene->Find(id) : nullptr;
}

// Keeps the order of the ids that stay, so the last one is still the newest. Without a scene
// nothing can be found and the list ends up empty.
void DropGone(dcScene* scene, std::vector<int32_t>& ids)
{
    std::erase_if(ids, [scene](int32_t id) { return !Lookup(scene, id); });
}

// The car an answer names, checked: an answer naming something else gets no
// driver put in or taken out.
dcEntity* CarOf(dcScene* scene, int32_t id, const char* node)
{
    // An entity that is gone gives null without a log line; only one of another class is reported.
    dcEntity* e = Lookup(scene, id);
    if (e && e->GetClassId() != kCarClass) {
        dcLogger::Error(dcGetLogger(), "%s: entity %d is a %s, not a car; its driver is left alone", node, id,
                        e->GetClassName().c_str());
        return nullptr;
    }
    return e;
}

// Every id the asked nodes answer, once each, in the order first met. The
// removers ask all their targets into one growing array, so an id stays in it
// for every later target; going over the whole array after each answer would
// be quadratic and only meets ids again that are already dealt with (gone
// from the scene, or their driver gone). Each answer is taken on its own
// instead: an answer that appends adds its ids, one that replaces brings its
// whole list, so the same ids are met.
template <typename Handle>
void ForEachAnswered(dcScene* scene, const std::vector<int32_t>& targets, Handle handle)
{
    std::unordered_set<int32_t> met;
    // The handlers destroy entities, and the node that owns the target list may be among them, so
    // the walk goes over a copy.
    const std::vector<int32_t> asked = targets;
    for (int32_t target : asked) {
        std::vector<int32_t> answer;
        if (!dcTrigger::QueryTargets(scene, target, answer))
            continue;
        // Answers of {4, 7} and then {7, 9} call the handler for 4, 7 and 9. An id is marked as
        // met before its handler runs.
        for (int32_t id : answer)
            if (met.insert(id).second)
                handle(id);
    }
}

// Both hooks are needed to take a driver out of a car, so having just one counts as having none;
// the log line names the node that asked.
bool HaveDriverHooks(const char* node)
{
    const dcScriptHooks& h = dcGetScriptHooks();
    if (h.carDriver && h.releaseCar)
        return true;
    dcLogMissingHook(node, "drivers");
    return false;
}

} // namespace

dcCreateCar::dcCreateCar()
{
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
    DC_MESSAGE(dcMsgGetTriggerTarget, OnGetTargets);
    DC_MESSAGE(dcMsgTriggerRender, OnRender);
    DC_MESSAGE(dcMsgSerializeLoad, Load);
    DC_MESSAGE(dcMsgSerializeSave, Save);
}

void dcCreateCar::OnFire(int32_t*)
{
    if (!enabled)
        return;
    const dcScriptHooks& h = dcGetScriptHooks();
    if (!h.carTypeIndex || !h.spawnCar) {
        dcLogMissingHook("dcCreateCar", "cars");
        return;
    }
    // A negative index means there is no such car type; the node then makes nothing and does not
    // fire its targets.
    const int32_t type = h.carTypeIndex(carType);
    if (type < 0)
        return;
    // Scaled as the car's own speed unit expects.
    const dcVector3 v = dcVec3TransformNormal(velocity, dcQuatToMatrix(orientation)) * -0.36f;
    // With an identity orientation, a velocity of (0, 0, 10) is handed over as (0, 0, -3.6).
    dcEntity* car = h.spawnCar(type, position, orientation, v);
    if (!car)
        return;
    // Noted before the firing below, so a target that asks this node for its cars during that
    // firing finds the new one at the end of the list. dcCreateAIDriver relies on this when it
    // falls back to its sender.
    madeCars.push_back(car->GetInstanceId());
    Fire();
}

void dcCreateCar::Destroy(void* payload)
{
    dcScene* scene = GetScene();
    const dcScriptHooks& h = dcGetScriptHooks();
    for (int32_t id : madeCars) {
        dcEntity* car = Lookup(scene, id);
        if (!car)
            continue;
        // A car with a driver is ended through the driver, and only a driverless one is destroyed
        // directly. Without the hook each car counts as driverless.
        dcEntity* driver = h.carDriver ? h.carDriver(car) : nullptr;
        if (driver)
            driver->Destroy();
        else
            car->Destroy();
    }
    // Comes last because it takes the node out of its scene and deletes it, while the loop above
    // still needs the scene and madeCars.
    dcTrigger::Destroy(payload);
}

void dcCreateCar::OnGetTargets(std::vector<int32_t>* out)
{
    // Pruned first, so an asker that takes the last id gets a car still in the scene. The answer
    // replaces what the asker's list held.
    DropGone(GetScene(), madeCars);
    *out = madeCars;
}

void dcCreateCar::OnRender(void* params)
{
    const dcScriptHooks& h = dcGetScriptHooks();
    if (!params || !h.carTypeIndex || !h.drawCarPreview)
        return;
    const int32_t type = h.carTypeIndex(carType);
    if (type >= 0)
        h.drawCarPreview(type, dcPlacingMatrix(position, orientation), static_cast<dcRenderParams*>(params)->pass);
}

dcCreateAIDriver::dcCreateAIDriver()
{
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
    DC_MESSAGE(dcMsgGetTriggerTarget, OnGetTargets);
    DC_MESSAGE(dcMsgSerializeLoad, Load);
    DC_MESSAGE(dcMsgSerializeSave, Save);
}

void dcCreateAIDriver::OnFire(int32_t* sender)
{
    if (!enabled)
        return;
    dcScene* scene = GetScene();
    std::vector<int32_t> answer;
    // The sender is asked only if carSource gives no answer; an empty list that carSource did
    // answer with still counts as one.
    if (!QueryTargets(scene, carSource, answer))
        QueryTargets(scene, *sender, answer);
    if (!answer.empty()) {
        const int32_t id = answer.back();
        // Noted before the checks below, so this node names the car to its askers even when no
        // driver is put in.
        madeCars.push_back(id);
        std::vector<int32_t> route;
        for (int32_t point : routePoints) {
            // A fresh list for each point, since a node may replace the list it is given, which
            // would lose the earlier points. Answers of {11} and {12, 13} give the route {11, 12,
            // 13}.
            std::vector<int32_t> part;
            if (QueryTargets(scene, point, part))
                route.insert(route.end(), part.begin(), part.end());
        }
        const dcScriptHooks& h = dcGetScriptHooks();
        dcEntity* car = CarOf(scene, id, "dcCreateAIDriver");
        if (car && !(h.makeAIDriver && h.placeAIDriver && h.startAIDriver)) {
            dcLogMissingHook("dcCreateAIDriver", "computer drivers");
        } else if (car && HaveDriverHooks("dcCreateAIDriver")) {
            // The car's driver is replaced.
            if (dcEntity* old = h.carDriver(car)) {
                // The old driver is released from the car before it is destroyed, as the same car
                // goes to the new driver next.
                h.releaseCar(old);
                old->Destroy();
            }
            dcEntity* driver = h.makeAIDriver(scene, car, route);
            if (driver && placeOnRoad) {
                dcGameLayer* layer = dcGameLayer::Get();
                dcEntityCamera* camera = layer ? layer->GetCamera() : nullptr;
                // The search is centred on the camera, or on the origin when there is no layer or
                // camera.
                const dcSpawnRing ring = {camera ? camera->GetPosition() : dcVector3Zero, kRoadRing, 0.0f};
                const dcNodeGraph& roads = dcGetRoadGraph();
                const int32_t node = roads.FindNodeInRing(ring, true, true);
                // FindNodeInRing gives a negative index when no road node fits; the driver is then
                // placed at the origin.
                const dcVector3 at = node >= 0 ? roads.Nodes()[static_cast<size_t>(node)].position : dcVector3Zero;
                h.placeAIDriver(driver, at, dcQuaternionIdentity);
            } else if (driver) {
                h.startAIDriver(driver);
            }
            // The text may name the weapon the driven car carries.
            if (driver && !keptText.IsEmpty()) {
                if (h.armCar)
                    h.armCar(car, keptText);
                else
                    dcLogMissingHook("dcCreateAIDriver", "weapons");
            }
        }
    }
    // Reached whether or not a car was found or a driver made; only a disabled node holds its
    // targets back.
    Fire();
}

void dcCreateAIDriver::OnGetTargets(std::vector<int32_t>* out)
{
    DropGone(GetScene(), madeCars);
    *out = madeCars;
}

dcCreateHumanDriver::dcCreateHumanDriver()
{
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
    DC_MESSAGE(dcMsgGetTriggerTarget, OnGetTargets);
    DC_MESSAGE(dcMsgSerializeLoad, Load);
    DC_MESSAGE(dcMsgSerializeSave, Save);
}

void dcCreateHumanDriver::OnFire(int32_t* sender)
{
    if (!enabled)
        return;
    dcScene* scene = GetScene();
    std::vector<int32_t> cars;
    std::vector<int32_t> figures;
    QueryTargets(scene, carSource, cars);
    QueryTargets(scene, figureSource, figures);
    // The sender is a fallback for when both sources bring nothing; one car or one figure is
    // enough to leave it out.
    if (cars.empty() && figures.empty()) {
        std::vector<int32_t> answer;
        QueryTargets(scene, *sender, answer);
        if (dcEntity* e = answer.empty() ? nullptr : Lookup(scene, answer.back())) {
            // The last id decides what the whole answer is taken for: with {5, 8} where 8 is a
            // character, both go to figures and 8 is used below.
            if (e->GetClassId() == kCharacterClass)
                figures = answer;
            else if (e->GetClassId() == kCarClass)
                cars = answer;
        }
    }
    const dcScriptHooks& h = dcGetScriptHooks();
    if (!h.makeHumanDriver) {
        dcLogMissingHook("dcCreateHumanDriver", "human drivers");
    } else if (dcPlayer* player = h.makeHumanDriver(scene, cars.empty() ? 0 : cars.back(),
                                                     figures.empty() ? 0 : figures.back())) {
        // OnGetTargets answers from this field, so it is set before the targets are fired and can
        // ask for the player.
        if (dcGameMode* game = dcGetGameMode())
            game->localPlayer = player;
    }
    Fire();
}

void dcCreateHumanDriver::OnGetTargets(std::vector<int32_t>* out)
{
    // Answers with the game's current local player, whichever node made it, and appends it to the
    // list instead of replacing what is there.
    dcGameMode* game = dcGetGameMode();
    if (game && game->localPlayer && game->localPlayer->GetInstanceId() != 0)
        out->push_back(game->localPlayer->GetInstanceId());
}

dcDestroyAIDriver::dcDestroyAIDriver()
{
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
    DC_MESSAGE(dcMsgSerializeLoad, Load);
    DC_MESSAGE(dcMsgSerializeSave, Save);
}

void dcDestroyAIDriver::OnFire(int32_t*)
{
    // The enabled test comes first, so a disabled node does not log a missing hook.
    if (!enabled || !HaveDriverHooks("dcDestroyAIDriver"))
        return;
    const dcScriptHooks& h = dcGetScriptHooks();
    dcScene* scene = GetScene();
    ForEachAnswered(scene, targets, [&](int32_t id) {
        dcEntity* car = CarOf(scene, id, "dcDestroyAIDriver");
        dcEntity* driver = car ? h.carDriver(car) : nullptr;
        if (!driver)
            return;
        // Has to come before Destroy, while the driver still exists.
        if (releaseFromCar)
            h.releaseCar(driver);
        driver->Destroy();
    });
}

dcDestroyEntity::dcDestroyEntity()
{
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
}

void dcDestroyEntity::OnFire(int32_t*)
{
    if (!enabled)
        return;
    dcScene* scene = GetScene();
    // Each id is looked up only when its turn comes, so an entity that went along with an earlier
    // one is passed over.
    ForEachAnswered(scene, targets, [scene](int32_t id) {
        if (dcEntity* e = Lookup(scene, id))
            e->Destroy();
    });
}
