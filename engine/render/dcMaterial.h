// A mesh material as the .DCM file gives it: the shader file to draw with
// and the named parameters (textures and raw value blocks) to set on that
// shader's variables. Owned by dcMeshData; the drawing side turns it into a
// Shader with its textures.
#pragma once

#include "engine/core/dcString.h"

#include <cstdint>
#include <vector>

class Shader;
class Texture;
class Video;
class dcModelReader;

// Parameter types the file distinguishes: 1 names a texture file, every
// other type carries its value bytes.
constexpr int32_t dcMaterialTextureParam = 1;

struct dcMaterialParam {
    // The shader variable it sets.
    dcString name;
    int32_t type = 0;
    // Texture parameters: the texture file name, and the shininess map
    // ("<name without its last four characters>_S.DCT") when the texture
    // factory finds one, else empty.
    dcString textureName;
    dcString shininessName;
    // Other parameters: the value bytes. Never resized after loading, so the
    // shader variable may point at them for the material's life.
    std::vector<uint8_t> value;
};

class dcMaterial {
public:
    dcMaterial() = default;
    // Deletes the shader and texture handles it made.
    ~dcMaterial();
    // Moved only while the material list is built, before any handle exists.
    dcMaterial(dcMaterial&& other) noexcept;
    dcMaterial& operator=(dcMaterial&&) = delete;
    dcMaterial(const dcMaterial&) = delete;
    dcMaterial& operator=(const dcMaterial&) = delete;

    // Reads one material record; false when the record does not fit the file.
    bool Read(dcModelReader& reader);

    // Loads the shader and, per parameter, registers its variable in the
    // shader and sets it: textures (and their shininess maps, on
    // "ShininessTex") through the device's texture cache, other values by
    // pointer to the parameter's bytes.
    void CreateResources(Video* video);
    void ReleaseResources();

    // The shininess map name formed from a texture file name ("%s_S.DCT").
    static dcString ShininessName(const dcString& textureName);

    const dcString& GetShaderName() const { return m_shaderName; }
    const std::vector<dcMaterialParam>& GetParams() const { return m_params; }
    std::vector<dcMaterialParam>& GetParams() { return m_params; }

    // The pass mask of the material's shader, asked of the shader each time
    // (bit p: it has a pass with index p). Without a shader, the mask given
    // to SetPassMask: 0, drawing in no pass, unless set.
    int32_t GetPassMask() const;
    void SetPassMask(int32_t mask) { m_passMask = mask; }

    Shader* GetShader() const { return m_shader; }
    // Every texture handle it loaded, in load order.
    const std::vector<Texture*>& GetTextures() const { return m_textures; }

private:
    dcString m_shaderName;
    std::vector<dcMaterialParam> m_params;
    int32_t m_passMask = 0;
    Shader* m_shader = nullptr;
    std::vector<Texture*> m_textures;
};
