/*
 * Hands a special of a chosen class to a car: taken from its class's free list, entered in the
 * car's scene under the given id, then offered to the car, which may refuse it. Thin functions
 * wrap the Give template for the six classes, and dcGiveSpecialOfClass picks among them by class
 * id. dcInstallSpecials lets the car code reach this and the special's own data through function
 * pointers.
 */
#include "game/specials/dcGiveSpecial.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarNet.h"
#include "game/specials/dcVurnSpecials.h"

namespace {

template <typename T>
T* Give(dcCar* car, int32_t id)
{
    if (!car)
        return nullptr;
    T* special = dcSpecialPool<T>::Take();
    special->locked = false;
    // Failing to get the id only logs a warning; the special is still offered to the car.
    if (dcScene* scene = car->GetScene(); scene && !scene->AddWithId(special, id))
        dcLogger::Warning(dcGetLogger(), "%s: Could not take instance id %d", special->GetClassName().c_str(), id);
    car->SetSpecial(special);
    // Whether the car took it is read from its special slot.
    if (car->special != special) {
        // Refused: it was never the car's, so nothing of the car is put back.
        if (dcScene* scene = special->GetScene())
            scene->Remove(special);
        special->active = false;
        dcSpecialPool<T>::Give(special);
        return nullptr;
    }
    // Cleared a second time, so that nothing done during the installation leaves it locked.
    special->locked = false;
    return special;
}

void AttachSpecial(dcCarSpecial* special, dcCar* car)
{
    // The cast is unchecked: a special passed to this hook must derive from dcCarSpecialImpl.
    static_cast<dcCarSpecialImpl*>(special)->Attach(car);
}

void GiveOnClient(dcCar& car, int32_t classId, int32_t entityId)
{
    dcGiveSpecialOfClass(&car, classId, entityId);
}

int32_t SpecialClassId(dcCarSpecial* special)
{
    return special->GetClassId();
}

dcEntity* SpecialEntity(dcCarSpecial* special)
{
    return special;
}

bool SpecialLocked(dcCarSpecial* special)
{
    return static_cast<dcCarSpecialImpl*>(special)->locked;
}

// The comma expression runs the install during static initialization; calling it again later
// writes the same pointers.
const bool g_installed = (dcInstallSpecials(), true);

} // namespace

dcVurnBrake* dcGiveSpecialBrake(dcCar* car, int32_t id)
{
    return Give<dcVurnBrake>(car, id);
}

dcVurnFat* dcGiveSpecialFat(dcCar* car, int32_t id)
{
    return Give<dcVurnFat>(car, id);
}

dcVurnGravity* dcGiveSpecialGravity(dcCar* car, int32_t id)
{
    return Give<dcVurnGravity>(car, id);
}

dcVurnJump* dcGiveSpecialJump(dcCar* car, int32_t id)
{
    return Give<dcVurnJump>(car, id);
}

dcVurnRock* dcGiveSpecialRock(dcCar* car, int32_t id)
{
    return Give<dcVurnRock>(car, id);
}

dcVurnRocket* dcGiveSpecialRocket(dcCar* car, int32_t id)
{
    return Give<dcVurnRocket>(car, id);
}

dcVurnSpecial* dcGiveSpecialOfClass(dcCar* car, int32_t classId, int32_t id)
{
    if (classId == dcVurnBrake::s_classInfo.id)
        return dcGiveSpecialBrake(car, id);
    if (classId == dcVurnFat::s_classInfo.id)
        return dcGiveSpecialFat(car, id);
    if (classId == dcVurnGravity::s_classInfo.id)
        return dcGiveSpecialGravity(car, id);
    if (classId == dcVurnJump::s_classInfo.id)
        return dcGiveSpecialJump(car, id);
    if (classId == dcVurnRock::s_classInfo.id)
        return dcGiveSpecialRock(car, id);
    if (classId == dcVurnRocket::s_classInfo.id)
        return dcGiveSpecialRocket(car, id);
    return nullptr;
}

void dcInstallSpecials()
{
    dcGetCarServices().attachSpecial = AttachSpecial;
    dcCarGiveServices& give = dcGetCarGiveServices();
    give.giveSpecial = GiveOnClient;
    give.specialClassId = SpecialClassId;
    give.specialEntity = SpecialEntity;
    give.specialLocked = SpecialLocked;
    (void)g_installed;
}
