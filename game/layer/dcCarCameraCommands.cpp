// The commands that edit the car-camera slots of the local player's car
// type and save them as the type's .CAM files.
#include "engine/core/dcLogger.h"
#include "game/layer/dcCameraSlotFile.h"
#include "game/layer/dcGameCommandKit.h"
#include "game/layer/dcGameCommands.h"
#include "game/world/dcWorldCar.h"

#include <cstring>

namespace dcGameCommandKit {

void CarCamEdit(const char*, const dcString&)
{
    dcGetGameEdit().carCameraEdit = 1;
}

void CarCamSet(const char* name, const dcString& argument)
{
    dcCameraSlot* slot = CarCameraSlot(name);
    if (!slot)
        return;
    if (std::strcmp(name, "CARCAMSETLERP") == 0)
        slot->lerp = Float(argument);
    else if (std::strcmp(name, "CARCAMSETVIEWCAR") == 0)
        slot->viewCar = Int(argument) != 0 ? 1 : 0;
    else
        slot->attached = Int(argument) != 0 ? 1 : 0;
}

void SaveCarCam(const char* name, const dcString&)
{
    for (int32_t k = 0; k < kCarCameraSlots; ++k) {
        // Looked up again for each slot, as the car may go meanwhile.
        dcWorldCar* car = LocalCar(name);
        if (!car)
            return;
        const dcCameraSlot* slot = car->GetCameraSlot(k);
        if (!slot) {
            dcLogger::Print(dcGetLogger(), "%s: the car has no slot %d", name, k);
            return;
        }
        const dcString type = car->GetCarTypeName();
        dcWriteCameraSlot(dcFormat("Vehicles\\%s\\%d.CAM", type.c_str(), k), *slot);
    }
}

} // namespace dcGameCommandKit
