// The three entity queries every caller shares: they look the id up in the
// scene and ask the entity to fill the reply. False when the id is 0, there
// is no scene, no entity has the id, or the entity does not answer.
#pragma once

#include "game/script/dcScriptMessages.h"

#include <cstdint>

class dcScene;

bool dcSendOrientationQuery(dcScene* scene, int32_t id, dcOrientationReply* reply);
bool dcSendGeometryQuery(dcScene* scene, int32_t id, dcPhysicsGeom** reply);
bool dcSendTargetQuery(dcScene* scene, int32_t id, dcTargetInfo* reply);
