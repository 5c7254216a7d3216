// Named shader variables ("bindings") and the blocks that hold them. Every
// object that feeds values to shaders (sprites, meshes, the world, shader
// handles themselves) is a ShaderVarBlock; a shader program finds a
// variable by id in the block it is parented to, then up the parent chain.
#pragma once

#include "engine/core/dcString.h"

#include <cstdint>
#include <vector>

class ShaderVarBlock;
class Texture;
struct dcMatrix;

// One variable of a block. Its record stays at one address from AddVar
// until its owner block is destroyed, so programs may cache the pointer.
struct ShaderVarBinding {
    static constexpr uint32_t SizeMask = 0x3FFFFFFFu;
    static constexpr uint32_t PrivateBit = 1u << 30;
    static constexpr uint32_t EnabledBit = 1u << 31;
    // The size code a texture binding carries.
    static constexpr uint32_t TextureSize = 8;

    // Either the value itself (storage 0: one float) or a pointer to it,
    // which its owner keeps alive. Pointer-sized, so pointers survive on
    // 64-bit machines.
    union Value {
        const void* pointer;
        float number;
        uint32_t word;
    };

    dcString name;
    int32_t id;
    // 0: the value lives in `value`; otherwise `value` points at it (3 for
    // matrices, 4 for textures, 5 for material blocks; only zero matters).
    int32_t storage;
    // Raised by every setter call.
    int32_t changeCount;
    Value value;
    // Bits 0..29 the value's size in bytes (8 for a texture), bit 30
    // private, bit 31 enabled.
    uint32_t flags;
    ShaderVarBlock* owner;
    // Set by SetTexture only, cleared by every other setter: the size code
    // alone cannot tell a texture from eight bytes a file gave, and only a
    // texture pointer may be called through.
    bool isTexture = false;

    int32_t Size() const { return static_cast<int32_t>(flags & SizeMask); }
    bool IsPrivate() const { return (flags & PrivateBit) != 0; }
    bool IsEnabled() const { return (flags & EnabledBit) != 0; }
    // Where the value's bytes are, or null before the first setter call.
    const void* Data() const;
    // The texture SetTexture stored, or null for any other value.
    Texture* GetTexture() const;
};

class ShaderVarBlock {
public:
    ShaderVarBlock() = default;
    // Removes every binding (first first) and frees the records.
    virtual ~ShaderVarBlock();
    ShaderVarBlock(const ShaderVarBlock&) = delete;
    ShaderVarBlock& operator=(const ShaderVarBlock&) = delete;

    virtual void SetParent(ShaderVarBlock* parent) { m_parent = parent; }
    ShaderVarBlock* GetParent() const { return m_parent; }

    // Registers the name (one more use) and makes a binding unless the
    // block already has one with that id; returns the id (-1 for an empty
    // name).
    int32_t AddVar(const dcString& name, int32_t storage, uint8_t isPrivate);
    void RemoveVar(int32_t id);

    // Setters find the binding with FindSettable; an unknown id does nothing.
    void SetVar(int32_t id, const void* value, int32_t size);
    // The matrix is stored by pointer (64 bytes), transposed by the caller.
    void SetMatrix(int32_t id, const dcMatrix* matrix);
    void SetTexture(int32_t id, Texture* texture);
    // Stores the float itself (4 bytes).
    void SetVector(int32_t id, float value);

    int32_t IndexOf(int32_t id) const;
    // The lookup of shader programs: this block, then up the chain.
    ShaderVarBinding* FindVar(int32_t id) const;
    // The lookup of the setters: this block's own bindings, then the
    // non-private bindings up the chain.
    ShaderVarBinding* FindSettable(int32_t id) const;

    int32_t BindingCount() const { return static_cast<int32_t>(m_bindings.size()); }
    ShaderVarBinding* BindingAt(int32_t i) const { return m_bindings[i]; }

    // Rises whenever a block frees binding records; a program that caches
    // binding pointers drops its caches when this has changed.
    static uint32_t FreeGeneration();
    // Binding records alive in the program (tests).
    static int32_t LiveBindings();

private:
    ShaderVarBlock* m_parent = nullptr;
    std::vector<ShaderVarBinding*> m_bindings;
    // Removed bindings keep their address until the block goes.
    std::vector<ShaderVarBinding*> m_removed;
};
