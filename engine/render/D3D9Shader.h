// The device's shader handle: a ShaderVarBlock that selects one style and
// one technique of a shared ShaderEffect, keeps per-fragment caches of the
// variables its programs read (reset whenever it gets a new parent), and
// carries out the draw protocol for the device (prepare a pass, then apply
// each of its fragments). Made only by Video::LoadShader.
#pragma once

#include "engine/render/Shader.h"
#include "engine/render/ShaderProgram.h"

#include <cstdint>
#include <vector>

class D3D9Video;
class ShaderEffect;

class D3D9Shader : public Shader {
public:
    // The device's shader loader: resolves `name` through "ShaderFactory"
    // (logging when it is not found); `found` tells whether it was.
    static Shader* Load(D3D9Video* video, const dcString& name, bool& found);

    D3D9Shader(D3D9Video* video, const dcString& name);
    // Leaves the device's list, releases its use of the effect.
    ~D3D9Shader() override;

    void SetParent(ShaderVarBlock* parent) override;
    bool IsValid() override { return true; }
    bool SelectStyle(const dcString& name) override;
    void SelectTechnique(int32_t level) override;
    void ApplyAll() override;
    int32_t GetPassMask() override;
    int32_t Validate() override;
    void PreparePass(int32_t pass) override;
    int32_t GetFragmentCount(int32_t pass) override;
    bool ApplyFragment(int32_t pass, int32_t fragment) override;

    ShaderEffect* GetEffect() const { return m_effect; }
    int32_t CurrentStyle() const { return m_style; }
    // The selected technique of the current style, -1 for none.
    int32_t SelectedTechnique() const;
    // A fragment's caches (tests); null when it does not exist.
    const ShaderVarCache* VertexCache(int32_t technique, int32_t passPosition, int32_t fragment) const;
    const ShaderVarCache* PixelCache(int32_t technique, int32_t passPosition, int32_t fragment) const;

private:
    struct FragmentCaches {
        ShaderVarCache vertex;
        ShaderVarCache pixel;
    };
    struct PassCaches {
        std::vector<FragmentCaches> fragments;
    };
    struct TechniqueCaches {
        std::vector<PassCaches> passes;
    };
    struct StyleCaches {
        int32_t selected;
        std::vector<TechniqueCaches> techniques;
    };

    void ClearCaches();
    // Drops the caches when binding records were freed since they filled.
    void CheckBindings();
    FragmentCaches* Caches(int32_t technique, int32_t passPosition, int32_t fragment);
    const FragmentCaches* Caches(int32_t technique, int32_t passPosition, int32_t fragment) const;

    D3D9Video* m_video;
    ShaderEffect* m_effect = nullptr;
    int32_t m_style = -1;
    std::vector<StyleCaches> m_styles;
    uint32_t m_generation = 0;
};
