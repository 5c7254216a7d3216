/*
 * Reads a mesh material's shader name and parameters, and later turns them into a live shader with
 * its textures. Read fills the parameters without touching the device; CreateResources then binds
 * them to the shader's variables. Value blocks are bound by pointer, so the parameters must stay
 * unchanged while the shader exists.
 */
#include "engine/render/dcMaterial.h"

#include "engine/files/ResourceFactory.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/render/dcModelReader.h"

// Smallest parameter record: name length, type, then a length or a count.
static constexpr int64_t kMinParamBytes = 12;

// Storage kinds of the variables a material sets.
static constexpr int32_t kTextureStorage = 4;
static constexpr int32_t kBlockStorage = 5;

// Runs before the members are destroyed, so the shader is gone before the parameter bytes its
// variables point at.
dcMaterial::~dcMaterial()
{
    ReleaseResources();
}

dcMaterial::dcMaterial(dcMaterial&& other) noexcept
    : m_shaderName(std::move(other.m_shaderName)), m_params(std::move(other.m_params)),
      m_passMask(other.m_passMask), m_shader(other.m_shader), m_textures(std::move(other.m_textures))
{
    // The handles now belong to the new object; left here, they would be deleted twice.
    other.m_shader = nullptr;
    other.m_textures.clear();
}

// On false the list may end with a half-filled parameter, so the material should not be used.
bool dcMaterial::Read(dcModelReader& reader)
{
    int32_t count;
    if (!reader.String(m_shaderName) || !reader.Count(count, kMinParamBytes))
        return false;
    m_params.clear();
    // Grown as the parameters arrive (moving one keeps its value array where
    // it is); nothing takes their addresses before loading ends.
    for (int32_t i = 0; i < count; ++i) {
        dcMaterialParam& p = m_params.emplace_back();
        if (!reader.String(p.name) || !reader.Int(p.type))
            return false;
        if (p.type == dcMaterialTextureParam) {
            if (!reader.String(p.textureName))
                return false;
            const dcString shininess = ShininessName(p.textureName);
            // A missing shininess map is no error: the name stays empty and CreateResources skips
            // it.
            if (!dcTextureFactory().FindFile(shininess, false).IsEmpty())
                p.shininessName = shininess;
            continue;
        }
        int32_t n;
        if (!reader.Count(n, 1))
            return false;
        if (!reader.Bytes(p.value, n))
            return false;
    }
    return true;
}

// Cuts four characters whatever they are: "hood.dct" gives "hood_S.DCT", and a name of four or
// fewer gives just "_S.DCT".
dcString dcMaterial::ShininessName(const dcString& textureName)
{
    const int32_t keep = textureName.Length() > 4 ? textureName.Length() - 4 : 0;
    const dcString stem = textureName.Substring(0, keep);
    return dcFormat("%s_S.DCT", stem.c_str());
}

int32_t dcMaterial::GetPassMask() const
{
    return m_shader ? m_shader->GetPassMask() : m_passMask;
}

void dcMaterial::CreateResources(Video* video)
{
    // A second call does nothing while a shader is held, so no handle is loaded twice; after a
    // failed load, a later call tries again.
    if (!video || m_shader)
        return;
    m_shader = video->LoadShader(m_shaderName);
    if (!m_shader)
        return;
    for (dcMaterialParam& p : m_params) {
        if (p.type == dcMaterialTextureParam) {
            const int32_t id = m_shader->AddVar(p.name, kTextureStorage, 0);
            Texture* texture = video->GetTexture(p.textureName);
            // Kept because the cache hands out a handle that its caller must delete.
            m_textures.push_back(texture);
            m_shader->SetTexture(id, texture);
            if (!p.shininessName.IsEmpty()) {
                const int32_t shininessId = m_shader->AddVar(dcString::FromChars("ShininessTex"), kTextureStorage, 0);
                Texture* shininess = video->GetTexture(p.shininessName);
                m_textures.push_back(shininess);
                m_shader->SetTexture(shininessId, shininess);
            }
            continue;
        }
        const int32_t id = m_shader->AddVar(p.name, kBlockStorage, 0);
        // The variable points at the parameter's own bytes, which never move.
        m_shader->SetVar(id, p.value.empty() ? nullptr : p.value.data(), static_cast<int32_t>(p.value.size()));
    }
}

// Leaves no handles behind, so it may be called again, and CreateResources can rebuild from the
// parameters, which stay.
void dcMaterial::ReleaseResources()
{
    for (Texture* t : m_textures)
        delete t;
    m_textures.clear();
    delete m_shader;
    m_shader = nullptr;
}
