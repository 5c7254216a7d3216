/*
 * Stores shader variables in blocks linked by parent pointers. AddVar gets an id from the registry
 * and makes the record, the setters fill it in, and programs find it by id through FindVar. A
 * removed record is only set aside and is freed with its block, so cached pointers last as long as
 * the block does. Two counters shared by all blocks track live records and the times records were
 * freed.
 */
#include "engine/render/ShaderVarBlock.h"

#include "engine/render/ShaderVarRegistry.h"

namespace {

uint32_t g_freeGeneration = 0;
int32_t g_liveBindings = 0;

} // namespace

const void* ShaderVarBinding::Data() const
{
    if (storage != 0)
        return value.pointer;
    // The size stays 0 until a setter stores one, which is how an inline value that was never set
    // is told from a real 0.0.
    return Size() > 0 ? &value : nullptr;
}

Texture* ShaderVarBinding::GetTexture() const
{
    return isTexture ? static_cast<Texture*>(const_cast<void*>(value.pointer)) : nullptr;
}

ShaderVarBlock::~ShaderVarBlock()
{
    // RemoveVar moves each record to m_removed, so after this loop that list holds every record
    // the block made.
    while (!m_bindings.empty())
        RemoveVar(m_bindings.front()->id);
    if (!m_removed.empty()) {
        for (ShaderVarBinding* b : m_removed)
            delete b;
        g_liveBindings -= static_cast<int32_t>(m_removed.size());
        // Raised once per block however many records it freed; a block that never had a binding
        // leaves it alone, and caches stay usable.
        ++g_freeGeneration;
    }
}

uint32_t ShaderVarBlock::FreeGeneration()
{
    return g_freeGeneration;
}

int32_t ShaderVarBlock::LiveBindings()
{
    return g_liveBindings;
}

int32_t ShaderVarBlock::AddVar(const dcString& name, int32_t storage, uint8_t isPrivate)
{
    int32_t id = ShaderVarRegistry::AddUse(name);
    // One record per id in a block: a repeated name returns the id and keeps the existing storage,
    // privacy and value.
    if (id < 0 || IndexOf(id) >= 0)
        return id;
    auto* b = new ShaderVarBinding;
    b->name = ShaderVarRegistry::NameOf(id);
    b->id = id;
    b->storage = storage;
    b->changeCount = 0;
    b->value.pointer = nullptr;
    b->flags = ShaderVarBinding::EnabledBit | ((isPrivate & 1u) ? ShaderVarBinding::PrivateBit : 0u);
    b->owner = this;
    b->isTexture = false;
    m_bindings.push_back(b);
    ++g_liveBindings;
    return id;
}

void ShaderVarBlock::RemoveVar(int32_t id)
{
    int32_t index = IndexOf(id);
    if (index < 0)
        return;
    ShaderVarRegistry::DropUse(id);
    // Still counted as live, since the record is not freed here.
    m_removed.push_back(m_bindings[index]);
    m_bindings.erase(m_bindings.begin() + index);
}

int32_t ShaderVarBlock::IndexOf(int32_t id) const
{
    for (size_t i = 0; i < m_bindings.size(); ++i)
        if (m_bindings[i]->id == id)
            return static_cast<int32_t>(i);
    return -1;
}

ShaderVarBinding* ShaderVarBlock::FindVar(int32_t id) const
{
    if (id == -1)
        return nullptr;
    // The nearest block wins, so a child's binding hides its parent's. Private bindings of parents
    // are found too, unlike in FindSettable.
    for (const ShaderVarBlock* block = this; block; block = block->m_parent) {
        int32_t i = block->IndexOf(id);
        if (i >= 0)
            return block->m_bindings[i];
    }
    return nullptr;
}

ShaderVarBinding* ShaderVarBlock::FindSettable(int32_t id) const
{
    if (id == -1)
        return nullptr;
    int32_t own = IndexOf(id);
    if (own >= 0)
        return m_bindings[own];
    // A private binding further up is skipped and the search goes on, so a child cannot overwrite
    // it but can still set a shared one above it.
    for (const ShaderVarBlock* block = m_parent; block; block = block->m_parent) {
        for (ShaderVarBinding* b : block->m_bindings)
            if (b->id == id && !b->IsPrivate())
                return b;
    }
    return nullptr;
}

namespace {

void Store(ShaderVarBinding* b, uint32_t size, bool texture = false)
{
    b->isTexture = texture;
    // Only the 30 size bits are replaced; the private and enabled bits above them survive every
    // setter.
    b->flags = (b->flags & ~ShaderVarBinding::SizeMask) | (size & ShaderVarBinding::SizeMask);
    ++b->changeCount;
}

} // namespace

void ShaderVarBlock::SetVar(int32_t id, const void* value, int32_t size)
{
    ShaderVarBinding* b = FindSettable(id);
    if (!b)
        return;
    b->value.pointer = value;
    Store(b, static_cast<uint32_t>(size < 0 ? 0 : size));
}

void ShaderVarBlock::SetMatrix(int32_t id, const dcMatrix* matrix)
{
    ShaderVarBinding* b = FindSettable(id);
    if (!b)
        return;
    b->value.pointer = matrix;
    Store(b, 64);
}

void ShaderVarBlock::SetTexture(int32_t id, Texture* texture)
{
    ShaderVarBinding* b = FindSettable(id);
    if (!b)
        return;
    b->value.pointer = texture;
    Store(b, ShaderVarBinding::TextureSize, true);
}

void ShaderVarBlock::SetVector(int32_t id, float value)
{
    ShaderVarBinding* b = FindSettable(id);
    if (!b)
        return;
    // Clears the whole union first, as the float covers only 4 of a 64-bit pointer's 8 bytes.
    b->value.pointer = nullptr;
    b->value.number = value;
    Store(b, 4);
}
