// The shader handle interface: a ShaderVarBlock that selects a style and a
// technique of a shader file and, for the video device's draws, prepares a
// pass and applies its fragments one by one. The device only knows this
// interface; the shader-file implementation derives from it.
#pragma once

#include "engine/core/dcString.h"
#include "engine/render/ShaderVarBlock.h"

#include <cstdint>

class Shader : public ShaderVarBlock {
public:
    ~Shader() override = default;

    virtual bool IsValid() = 0;
    virtual bool SelectStyle(const dcString& name) = 0;
    virtual void SelectTechnique(int32_t level) = 0;
    virtual void ApplyAll() = 0;
    virtual int32_t GetPassMask() = 0;
    virtual int32_t Validate() = 0;

    // The draw protocol: the device prepares the pass once per draw, then
    // applies fragment i right before drawing it, for every fragment.
    virtual void PreparePass(int32_t pass) = 0;
    virtual int32_t GetFragmentCount(int32_t pass) = 0;
    virtual bool ApplyFragment(int32_t pass, int32_t fragment) = 0;
};

// A handle whose file was not found: it has no effect and draws nothing.
class NullShader : public Shader {
public:
    bool IsValid() override { return true; }
    bool SelectStyle(const dcString&) override { return false; }
    void SelectTechnique(int32_t) override {}
    void ApplyAll() override {}
    int32_t GetPassMask() override { return 0; }
    int32_t Validate() override { return -1; }
    void PreparePass(int32_t) override {}
    int32_t GetFragmentCount(int32_t) override { return 0; }
    bool ApplyFragment(int32_t, int32_t) override { return false; }
};
