#include "game/vehicles/dcSmokeTrail.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcString.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "game/vehicles/dcEffectMesh.h"

DC_DEFINE_ENTITY(dcSmokeTrail, dcEntity)

dcSmokeTrail::dcSmokeTrail(Video* video)
    : m_texVar(AddVar(dcString::FromChars("Tex0"), 4, 0)), m_timerVar(AddVar(dcString::FromChars("Timer"), 0, 0))
{
    DC_MESSAGE(dcMsgUpdate, Tick);
    DC_MESSAGE(dcMsgRender, Render);
    dcLoadEffectLook(video, *this, m_texVar, "SmokeTrail.DCT", "dcSmokeTrail.DCS", m_texture, m_shader);
}

dcSmokeTrail::~dcSmokeTrail() = default;

void dcSmokeTrail::AddPoint(const dcVector3&, float, float)
{
}

bool dcSmokeTrail::Tick(void*, int32_t, int32_t)
{
    return true;
}

bool dcSmokeTrail::Render(void*, int32_t, int32_t)
{
    return true;
}
