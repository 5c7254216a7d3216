#include "game/world/dcSky.h"

#include "engine/render/dcMesh.h"

dcSky::dcSky(const dcString& folder, ShaderVarBlock*) : m_folder(folder) {}

dcSky::~dcSky() = default;

void dcSky::Render(const dcCamera&) {}

bool dcSky::SaveLighting() const
{
    return false;
}

bool dcSky::SaveFlare() const
{
    return false;
}
