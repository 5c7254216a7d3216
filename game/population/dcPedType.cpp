#include "game/population/dcPedType.h"

#include "engine/core/dcLogger.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcSkeleton.h"
#include "game/world/dcGameLayer.h"

#include <strings.h>

dcPedType::dcPedType() = default;

// The skeleton refers to the body: it goes first.
dcPedType::~dcPedType()
{
    skeleton.reset();
    body.reset();
}

std::unique_ptr<dcPedType> dcPedType::Make(const dcString& name)
{
    auto type = std::make_unique<dcPedType>();
    type->name = name;
    type->body = std::make_unique<dcMesh>(dcFormat("Pedestrians\\%s\\Body.DCM", name.c_str()));
    type->skeleton = std::make_unique<dcSkeleton>(dcFormat("Pedestrians\\%s\\Body.DCSK", name.c_str()), type->body.get());
    return type;
}

void dcPedType::RenderAt(const dcMatrix& world, int32_t pass)
{
    if (dcWorld* w = dcGetWorld())
        body->SetParent(w);
    skeleton->Draw(world, pass);
}

std::vector<std::unique_ptr<dcPedType>>& dcPedTypes()
{
    static std::vector<std::unique_ptr<dcPedType>> types;
    return types;
}

void dcLoadPedTypes()
{
    auto& types = dcPedTypes();
    if (types.empty() && dcFileExists(dcString::FromChars("Pedestrians\\Walker\\Body.DCM")))
        types.push_back(dcPedType::Make(dcString::FromChars("Walker")));
}

dcPedType* dcFindPedType(const dcString& name)
{
    auto& types = dcPedTypes();
    if (types.empty()) {
        dcLogger::Error(dcGetLogger(), "No pedestrian types; no Ped %s is made", name.c_str());
        return nullptr;
    }
    for (auto& type : types)
        if (strcasecmp(type->name.c_str(), name.c_str()) == 0)
            return type.get();
    dcLogger::Print(dcGetLogger(), "Unable to find Ped: %s", name.c_str());
    return types.front().get();
}
