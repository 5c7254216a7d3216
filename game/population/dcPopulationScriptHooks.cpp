/*
 * Fills the script's hook table with functions that find, name, draw and spawn pedestrians, so
 * scripts reach them through plain function pointers.
 */
#include "game/population/dcPopulationScriptHooks.h"

#include "engine/render/dcSkeleton.h"
#include "game/population/dcPedType.h"
#include "game/population/dcScriptPed.h"
#include "game/script/dcScriptHooks.h"

namespace {

const dcPedType* FindPedType(const dcString& name)
{
    // Does nothing once the table is filled, so the first lookup pays for the loading.
    dcLoadPedTypes();
    return dcFindPedType(name);
}

dcString PedTypeName(const dcPedType* type)
{
    return type->name;
}

void RenderPedType(const dcPedType* type, const dcMatrix& world, int32_t pass)
{
    const_cast<dcPedType*>(type)->RenderAt(world, pass);
}

dcEntity* SpawnScriptPed(const dcPedType* type, const std::shared_ptr<dcAnimation>& extra, const dcVector3& position,
                         const dcQuaternion& orientation, int32_t destination)
{
    auto* ped = new dcScriptPed(const_cast<dcPedType*>(type));
    if (extra) {
        // Kept first: the skeleton gets only a plain pointer, and the shared one must outlive it.
        ped->Keep(extra);
        if (ped->GetSkeleton())
            ped->GetSkeleton()->AddAnimation(extra.get());
    }
    // A pedestrian that could not enter the scene has no other owner yet.
    if (!ped->Spawn(position, orientation, destination)) {
        delete ped;
        return nullptr;
    }
    return ped;
}

} // namespace

void dcInstallPopulationScriptHooks()
{
    dcScriptHooks& h = dcGetScriptHooks();
    h.findPedType = &FindPedType;
    h.pedTypeName = &PedTypeName;
    h.renderPedType = &RenderPedType;
    h.spawnScriptPed = &SpawnScriptPed;
}
