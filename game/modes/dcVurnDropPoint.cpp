#include "game/modes/dcVurnDropPoint.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/render/dcMesh.h"

DC_DEFINE_ENTITY(dcVurnDropPoint, dcEntity)

dcVurnDropPoint::dcVurnDropPoint()
{
    DC_MESSAGE(dcMsgGameReset, OnGameReset);
    DC_MESSAGE(dcMsgRender, Render);
}

dcVurnDropPoint::~dcVurnDropPoint() = default;

float dcVurnDropPoint::ArrivalRadiusSquared() const
{
    return 0.0f;
}

bool dcVurnDropPoint::Contains(const dcVector3&) const
{
    return false;
}

void dcVurnDropPoint::OnGameReset()
{
    RemoveSelf();
}

void dcVurnDropPoint::Render(dcRenderParams*) {}
