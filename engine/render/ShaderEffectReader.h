// Reads a shader file (.DCS) into a ShaderEffect. Only start tags matter;
// element and attribute names are compared without regard to letter case
// and each element attaches to the last one read of the level above.
// Elements with nothing to attach to are ignored with a log line.
#pragma once

#include <cstdint>

class ShaderEffect;
struct ShaderFragment;

class ShaderEffectReader {
public:
    // Logs "D3D9Video: Loading %s" around each step, "D3D9Video: %s
    // contains errors" on a parse error (what was read stays) and
    // "D3D9Video: %s created".
    static void Read(ShaderEffect& effect);

private:
    explicit ShaderEffectReader(ShaderEffect& effect) : m_effect(effect) {}
    static void OnStart(void* user, const char* element, const char** attributes);
    void Start(const char* element, const char** attributes);
    void ApplyAttribute(ShaderFragment& fragment, const char* attribute, const char* value);

    ShaderEffect& m_effect;
    // After a pass that was ignored, its fragments are ignored too.
    bool m_skippingPass = false;
};
