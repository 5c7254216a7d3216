/*
 * In mode 15 each update copies the free position and orientation into the camera; in other modes
 * it leaves the pose alone.
 */
#include "game/world/dcEntityCamera.h"

#include "engine/core/dcEngineMessages.h"

DC_DEFINE_ENTITY(dcEntityCamera, dcEntity)

dcEntityCamera::dcEntityCamera()
{
    DC_MESSAGE(dcMsgUpdate, OnUpdate);
}

dcEntityCamera::~dcEntityCamera() = default;

bool dcEntityCamera::OnUpdate(void*, int32_t, int32_t)
{
    if (mode == kFreeMode) {
        SetPosition(freePosition);
        SetOrientation(freeOrientation);
    }
    return true;
}
