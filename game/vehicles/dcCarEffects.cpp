/*
 * Makes the skid marks, smoke and speed trails of each car and feeds the skid marks and speed
 * trails from the driving step. dcInstallCarEffects puts the functions here into the car services,
 * through which the car code reaches them. AddEffects builds a car's set and must run before the
 * feeds have anything to draw into; RemoveEffects destroys it. The sets live in one map keyed by
 * car address, and car.effects points straight at the car's entry.
 */
#include "game/vehicles/dcCarEffects.h"

#include "engine/core/dcScene.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsMessages.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarShadow.h"
#include "game/vehicles/dcSkidMarks.h"
#include "game/vehicles/dcSmokeTrail.h"
#include "game/vehicles/dcSpeedTrail.h"
#include "game/layer/dcGameLayer.h"

#include <map>

namespace {

std::map<const dcCar*, dcCarEffectSet>& Sets()
{
    // Map nodes keep their address when other cars come and go, so the pointer held in car.effects
    // stays good until its own entry is erased.
    static std::map<const dcCar*, dcCarEffectSet> sets;
    return sets;
}

// Into the car's scene, its look parented to the game world.
template <typename Effect>
Effect* Make(dcScene* scene, Video* video, dcWorld* world)
{
    auto* effect = new Effect(video);
    if (world)
        effect->SetParent(world);
    if (scene)
        scene->Add(effect);
    return effect;
}

void MakeShadow()
{
    // One shadow serves all cars, so later calls end here.
    if (dcCarShadow::Get())
        return;
    dcGameLayer* layer = dcGameLayer::Get();
    if (!layer)
        return;
    auto* shadow = new dcCarShadow(layer->GetWorld().GetVideo());
    shadow->SetParent(&layer->GetWorld());
    if (dcScene* scene = layer->GetScene())
        scene->Add(shadow);
    dcCarShadow::Set(shadow);
    // It draws with the layer's device and world: it goes with them.
    shadow->GiveTo(*layer);
}

void AddEffects(dcCar& car)
{
    // A second call for the same car takes up the set it already has, so effects are not made
    // twice.
    if (auto it = Sets().find(&car); it != Sets().end()) {
        car.effects = &it->second;
        return;
    }
    dcGameLayer* layer = dcGameLayer::Get();
    dcWorld* world = layer ? &layer->GetWorld() : nullptr;
    Video* video = world ? world->GetVideo() : nullptr;
    dcScene* scene = car.GetScene();
    dcCarEffectSet set;
    for (dcSkidMarks*& skid : set.skid)
        skid = Make<dcSkidMarks>(scene, video, world);
    for (dcSmokeTrail*& smoke : set.smoke)
        smoke = Make<dcSmokeTrail>(scene, video, world);
    // One trail per trail point, in the same order, so a trail's index is its point's index. A car
    // without a type gets none.
    if (dcCarType* type = car.GetCarType())
        for (size_t i = 0; i < type->trailPoints.size(); ++i)
            set.trails.push_back(Make<dcSpeedTrail>(scene, video, world));
    // The assignment yields the copy inside the map; the local set dies at the end of the
    // function.
    car.effects = &(Sets()[&car] = set);
}

void RemoveEffects(dcCar& car)
{
    car.effects = nullptr;
    auto it = Sets().find(&car);
    if (it == Sets().end())
        return;
    for (dcSkidMarks* skid : it->second.skid)
        skid->Destroy();
    for (dcSmokeTrail* smoke : it->second.smoke)
        smoke->Destroy();
    for (dcSpeedTrail* trail : it->second.trails)
        trail->Destroy();
    // The entry has to go with the effects: a later car allocated at the same address would
    // otherwise find this set and use destroyed entities.
    Sets().erase(it);
}

// A wheel sliding on the city's ground lays a skid-mark segment every 0.1 s;
// a contact point that jumped (the car flew or was put elsewhere) starts a
// new strip instead of joining the old one across the gap.
void WheelContact(dcCar& car, int32_t wheel, const dcContactMessage& contact)
{
    dcGameLayer* layer = dcGameLayer::Get();
    if (!layer || wheel < 0 || wheel >= 4 || car.skidVolume <= 0.3f)
        return;
    dcWorld& world = layer->GetWorld();
    if (!contact.other || contact.other != static_cast<dcPhysicsGeom*>(&world.GetCollision()))
        return;
    dcCarEffectSet* set = dcGetCarEffects(car);
    const dcVector3 jump = contact.position - car.skidPoint[wheel];
    // Compared squared, so a contact more than 10 units from the wheel's last one breaks the
    // strip.
    if (jump.LengthSq() > 10.0f * 10.0f && set) {
        set->skid[wheel]->Break();
        if (wheel < 2)
            set->smoke[wheel]->Reset();
    }
    car.skidPoint[wheel] = contact.position;
    const float step = world.GetPhysicsWorld().GetLastStepTime();
    // The timer runs only during sliding contacts. When no step time is known, 1/75 s stands in,
    // so segments still come.
    car.skidTimer[wheel] -= step > 0.0f ? step : 1.0f / 75.0f;
    if (car.skidTimer[wheel] <= 0.0f) {
        car.skidTimer[wheel] = 0.1f;
        dcPhysicsBody* body = car.GetWheelBody(wheel);
        dcPhysicsBody* chassis = car.GetChassis();
        if (set && body && chassis) {
            const dcVector3 motion = body->GetLinearVel();
            // A wheel at rest has no direction; the car's length stands in.
            dcVector3 dir = motion.LengthSq() > 1e-8f ? dcVec3Normalize(motion) : dcVector3{0.0f, 0.0f, 1.0f};
            if (motion.LengthSq() <= 1e-8f) {
                dcMatrix r;
                chassis->GetRotation(r);
                dir = {r(2, 0), r(2, 1), r(2, 2)};
            }
            // The point is raised by one contact normal off the ground. The last value grows with
            // the chassis speed: 30 gives 3.
            set->skid[wheel]->AddSegment(contact.position + contact.normal, dir, contact.normal,
                                         chassis->GetLinearVel().Length() * 0.1f);
        }
    }
    // Only wheels 0 and 1 have a smoke trail, so only they raise the flag.
    if (wheel < 2)
        car.skidFlag[wheel] = 1;
}

void SpeedTrail(dcCar& car, int32_t trail, const dcVector3& point, const dcVector3& axis, float width,
                float intensity)
{
    dcCarEffectSet* set = dcGetCarEffects(car);
    if (set && trail >= 0 && static_cast<size_t>(trail) < set->trails.size()) {
        set->trails[static_cast<size_t>(trail)]->Update(point, axis, width, intensity);
        set->trailsFed = true;
    }
}

void ResetSpeedTrails(dcCar& car)
{
    dcCarEffectSet* set = dcGetCarEffects(car);
    // Nothing was fed since the last reset, so there is nothing to close.
    if (!set || !set->trailsFed)
        return;
    for (dcSpeedTrail* trail : set->trails)
        trail->Reset();
    set->trailsFed = false;
}

} // namespace

dcCarEffectSet* dcGetCarEffects(const dcCar& car)
{
    // The cached pointer spares the map search; the search covers a car whose pointer is not set.
    if (car.effects)
        return car.effects;
    auto it = Sets().find(&car);
    return it == Sets().end() ? nullptr : &it->second;
}

void dcInstallCarEffects()
{
    // Only empty slots are filled, so a service set earlier stays and a second call changes
    // nothing.
    dcCarServices& services = dcGetCarServices();
    if (!services.makeShadow)
        services.makeShadow = &MakeShadow;
    if (!services.addEffects)
        services.addEffects = &AddEffects;
    if (!services.removeEffects)
        services.removeEffects = &RemoveEffects;
    if (!services.wheelContact)
        services.wheelContact = &WheelContact;
    if (!services.speedTrail)
        services.speedTrail = &SpeedTrail;
    if (!services.resetSpeedTrails)
        services.resetSpeedTrails = &ResetSpeedTrails;
}
