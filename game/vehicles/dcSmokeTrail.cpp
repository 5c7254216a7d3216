#include "game/vehicles/dcSmokeTrail.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcString.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"

DC_DEFINE_ENTITY(dcSmokeTrail, dcEntity)

dcSmokeTrail::dcSmokeTrail(Video* video)
    : m_texVar(AddVar(dcString::FromChars("Tex0"), 4, 0)), m_timerVar(AddVar(dcString::FromChars("Timer"), 0, 0))
{
    DC_MESSAGE(dcMsgUpdate, Tick);
    DC_MESSAGE(dcMsgRender, Render);
    if (video) {
        m_texture.reset(video->GetTexture(dcString::FromChars("SmokeTrail.DCT")));
        SetTexture(m_texVar, m_texture.get());
        m_shader.reset(video->LoadShader(dcString::FromChars("dcSmokeTrail.DCS")));
        if (m_shader)
            m_shader->SetParent(this);
    }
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
