#include "game/modes/dcVurn_S.h"

#include "engine/core/dcClassInfo.h"
#include "game/modes/dcVurnPed.h"

const int32_t dcMsgVurnPedPickup = dcHashName("dcVurnPedPickup");
const int32_t dcMsgVurnPedDropoff = dcHashName("dcVurnPedDropoff");

DC_DEFINE_ENTITY_AS(dcVurn_S, dcCar_S, "dcVurn")

dcVurn_S::dcVurn_S(dcCarType* type) : dcCar_S(ConstructForCab{})
{
    DC_MESSAGE(dcMsgVurnPedPickup, OnPickup);
    DC_MESSAGE(dcMsgVurnPedDropoff, OnDropoff);
    dcCar::Setup(type);
}

dcVurn_S::~dcVurn_S() = default;

dcVurnPed* dcVurn_S::GetPassenger() const
{
    return static_cast<dcVurnPed*>(passenger);
}

void dcVurn_S::PlayDoor() {}
void dcVurn_S::StepCab(float) {}
void dcVurn_S::TakeStreetName(int32_t) {}
bool dcVurn_S::PlaceOnNearestRoad()
{
    return false;
}

void dcVurn_S::OnCamModeOverride(int32_t* mode, int32_t size, int32_t extra)
{
    dcCar::OnCamModeOverride(mode, size, extra);
}

void dcVurn_S::OnTriangleContact(void* payload, int32_t size, int32_t extra)
{
    dcCar::OnTriangleContact(payload, size, extra);
}

void dcVurn_S::Update(float* dt, int32_t size, int32_t extra)
{
    dcCar_S::Update(dt, size, extra);
}

void dcVurn_S::Render(void* payload, int32_t size, int32_t extra)
{
    dcCar::Render(payload, size, extra);
}

void dcVurn_S::OnPickup(void*, int32_t, int32_t) {}
void dcVurn_S::OnDropoff(void*, int32_t, int32_t) {}
