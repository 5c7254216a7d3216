#include "game/vehicles/dcCarEffects.h"

#include "engine/core/dcScene.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarShadow.h"
#include "game/vehicles/dcSkidMarks.h"
#include "game/vehicles/dcSmokeTrail.h"
#include "game/vehicles/dcSpeedTrail.h"
#include "game/world/dcGameLayer.h"

#include <map>

namespace {

std::map<const dcCar*, dcCarEffectSet>& Sets()
{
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
}

void AddEffects(dcCar& car)
{
    if (Sets().count(&car))
        return;
    dcGameLayer* layer = dcGameLayer::Get();
    dcWorld* world = layer ? &layer->GetWorld() : nullptr;
    Video* video = world ? world->GetVideo() : nullptr;
    dcScene* scene = car.GetScene();
    dcCarEffectSet set;
    for (dcSkidMarks*& skid : set.skid)
        skid = Make<dcSkidMarks>(scene, video, world);
    for (dcSmokeTrail*& smoke : set.smoke)
        smoke = Make<dcSmokeTrail>(scene, video, world);
    if (dcCarType* type = car.GetCarType())
        for (size_t i = 0; i < type->trailPoints.size(); ++i)
            set.trails.push_back(Make<dcSpeedTrail>(scene, video, world));
    Sets()[&car] = set;
}

void RemoveEffects(dcCar& car)
{
    auto it = Sets().find(&car);
    if (it == Sets().end())
        return;
    for (dcSkidMarks* skid : it->second.skid)
        skid->Destroy();
    for (dcSmokeTrail* smoke : it->second.smoke)
        smoke->Destroy();
    for (dcSpeedTrail* trail : it->second.trails)
        trail->Destroy();
    Sets().erase(it);
}

} // namespace

dcCarEffectSet* dcGetCarEffects(const dcCar& car)
{
    auto it = Sets().find(&car);
    return it == Sets().end() ? nullptr : &it->second;
}

void dcInstallCarEffects()
{
    dcCarServices& services = dcGetCarServices();
    if (!services.makeShadow)
        services.makeShadow = &MakeShadow;
    if (!services.addEffects)
        services.addEffects = &AddEffects;
    if (!services.removeEffects)
        services.removeEffects = &RemoveEffects;
}
