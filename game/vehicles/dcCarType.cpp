#include "game/vehicles/dcCarType.h"

#include "engine/core/dcClassInfo.h"
#include "engine/core/dcLogger.h"
#include "engine/files/dcFileSystem.h"
#include "game/world/dcCameraSlotFile.h"

#include <cstdlib>

namespace {

int32_t HashOfUpper(const dcString& name)
{
    dcString upper = dcString::FromBytes(name.c_str(), name.Length());
    upper.ToUpper();
    return static_cast<int32_t>(dcHashBuffer(0, upper.c_str(), upper.Length()));
}

} // namespace

std::unique_ptr<dcCarType> dcCarType::Make(const dcString& fileName)
{
    auto type = std::make_unique<dcCarType>();
    type->fileName = fileName;
    type->id = HashOfUpper(fileName);
    type->LoadCameras();
    return type;
}

void dcCarType::LoadCameras()
{
    for (int32_t k = 0; k < kCarCameraSlots; ++k) {
        dcCameraSlot& slot = cameras[k];
        slot = dcCameraSlot();
        slot.distance = 100.0f;
        slot.lerp = 1.0f;
        slot.viewCar = 1;
        slot.attached = 0;
        const dcString name = dcFormat("Vehicles\\%s\\%d.CAM", fileName.c_str(), k);
        if (dcReadCameraSlot(name, slot) == dcCameraSlotRead::Missing)
            dcLogger::Print(dcGetLogger(), "%s is missing!", name.c_str());
    }
}

std::vector<std::unique_ptr<dcCarType>>& dcPlayerCarTypes()
{
    static std::vector<std::unique_ptr<dcCarType>> types;
    return types;
}

void dcLoadCarTypes()
{
    std::vector<std::unique_ptr<dcCarType>>& types = dcPlayerCarTypes();
    if (!types.empty())
        return;
    for (const dcString& listed : dcListFiles(dcString::FromChars("Vehicles\\*.TXC"))) {
        if (listed.Length() <= 4)
            continue;
        types.push_back(dcCarType::Make(dcString::FromBytes(listed.c_str(), listed.Length() - 4)));
    }
}

int32_t dcCarTypeIndexByName(const dcString& name, bool randomIfMissing)
{
    const std::vector<std::unique_ptr<dcCarType>>& types = dcPlayerCarTypes();
    const int32_t id = HashOfUpper(name);
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i]->id == id)
            return static_cast<int32_t>(i);
    if (!randomIfMissing || types.empty())
        return -1;
    return std::rand() % static_cast<int32_t>(types.size());
}
