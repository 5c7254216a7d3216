// Shader variables: the name registry, blocks with parents, private
// bindings, setters and the lifetime of binding records.
#include "engine/core/dcMatrix.h"
#include "engine/render/ShaderVarBlock.h"
#include "engine/render/ShaderVarRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

// Checks how names become ids and how blocks keep values under those ids. AddVar registers a name
// and makes a binding, FindVar looks in the block and then up its parents, and the setters write
// to the binding found and raise its changeCount. The registry is shared by all tests in the
// process, so each test uses names of its own; a name used elsewhere would upset the use counts.
dcString S(const char* s)
{
    return dcString::FromChars(s);
}

TEST(ShaderVarRegistry, IdsAreStableAndCaseSensitive)
{
    EXPECT_EQ(ShaderVarRegistry::GetId(S("")), -1);
    int32_t world = ShaderVarRegistry::GetId(S("SvWorld"));
    EXPECT_EQ(ShaderVarRegistry::GetId(S("SvWorld")), world);
    EXPECT_NE(ShaderVarRegistry::GetId(S("svworld")), world);
    // Registering the name gives the 1; the repeated GetId calls add nothing to it.
    EXPECT_EQ(ShaderVarRegistry::UseCount(world), 1);
    EXPECT_STREQ(ShaderVarRegistry::NameOf(world).c_str(), "SvWorld");
    // An id that was never given out yields an empty string rather than null, so the result can be
    // compared directly.
    EXPECT_STREQ(ShaderVarRegistry::NameOf(1 << 30).c_str(), "");
}

TEST(ShaderVarBlock, AddVarTwiceKeepsOneBindingAndCountsUses)
{
    ShaderVarBlock block;
    int32_t id = block.AddVar(S("SvAlpha"), 0, 0);
    EXPECT_EQ(ShaderVarRegistry::UseCount(id), 2); // made here: 1 + 1
    EXPECT_EQ(block.AddVar(S("SvAlpha"), 0, 0), id);
    EXPECT_EQ(block.BindingCount(), 1);
    // The second AddVar adds a use, 2 + 1 = 3, though it makes no new binding.
    EXPECT_EQ(ShaderVarRegistry::UseCount(id), 3);
    EXPECT_EQ(block.FindVar(-1), nullptr);
    EXPECT_EQ(block.AddVar(S(""), 0, 0), -1);
    EXPECT_EQ(block.BindingCount(), 1);
    // A removed binding's name stays registered with its id.
    block.RemoveVar(id);
    EXPECT_EQ(block.FindVar(id), nullptr);
    EXPECT_STREQ(ShaderVarRegistry::NameOf(id).c_str(), "SvAlpha");
    EXPECT_EQ(ShaderVarRegistry::GetId(S("SvAlpha")), id);
}

TEST(ShaderVarBlock, ChildHidesParentAndPrivateBindingsStayPut)
{
    ShaderVarBlock parent;
    ShaderVarBlock child;
    child.SetParent(&parent);
    int32_t world = parent.AddVar(S("SvWorldMatrix"), 3, 0);
    EXPECT_EQ(child.AddVar(S("SvWorldMatrix"), 3, 0), world);
    EXPECT_EQ(child.FindVar(world)->owner, &child);
    // The last argument, 1, makes the binding private; 0 leaves it open to setters called on child
    // blocks.
    int32_t secret = parent.AddVar(S("SvSecret"), 0, 1);
    int32_t open = parent.AddVar(S("SvOpen"), 0, 0);
    ShaderVarBlock grand;
    parent.SetParent(&grand);
    grand.AddVar(S("SvSecret"), 0, 0);
    // A child finds the private binding but its setter passes it by and
    // reaches the next non-private one above.
    EXPECT_EQ(child.FindVar(secret)->owner, &parent);
    child.SetVector(secret, 2.0f);
    EXPECT_EQ(parent.FindVar(secret)->changeCount, 0);
    EXPECT_EQ(grand.FindVar(secret)->changeCount, 1);
    // Called on the owner itself, the setter does reach the private binding.
    parent.SetVector(secret, 3.0f);
    EXPECT_EQ(parent.FindVar(secret)->changeCount, 1);
    child.SetVector(open, 4.0f);
    EXPECT_EQ(parent.FindVar(open)->value.number, 4.0f);
    // GetId registers the name, so the id is valid, but no block in the chain has a binding for
    // it.
    child.SetVector(ShaderVarRegistry::GetId(S("SvNobodyHasThis")), 1.0f); // does nothing
}

TEST(ShaderVarBlock, SettersStoreValuesSizesAndCountChanges)
{
    ShaderVarBlock block;
    int32_t f = block.AddVar(S("SvTimer"), 0, 0);
    int32_t m = block.AddVar(S("SvView"), 3, 0);
    int32_t t = block.AddVar(S("SvTex0"), 4, 0);
    int32_t raw = block.AddVar(S("SvMaterial"), 5, 0);
    ShaderVarBinding* fb = block.FindVar(f);
    EXPECT_EQ(fb->Data(), nullptr); // nothing set yet
    EXPECT_TRUE(fb->IsEnabled());
    EXPECT_FALSE(fb->IsPrivate());
    block.SetVector(f, 0.75f);
    // Setting an equal value still counts as a change: the setter does not compare, so changeCount
    // reaches 2.
    block.SetVector(f, 0.75f);
    EXPECT_EQ(fb->value.number, 0.75f);
    EXPECT_EQ(fb->Size(), 4);
    EXPECT_EQ(fb->changeCount, 2);
    EXPECT_EQ(*static_cast<const float*>(fb->Data()), 0.75f);

    // Pointers keep all their bits on a 64-bit machine.
    auto matrix = std::make_unique<dcMatrix>(dcMatrixIdentity);
    // The block keeps the address and copies nothing, so the matrix must outlive its use. The size
    // is that of 16 floats, 64 bytes.
    block.SetMatrix(m, matrix.get());
    EXPECT_EQ(block.FindVar(m)->value.pointer, matrix.get());
    EXPECT_EQ(block.FindVar(m)->Size(), 64);
    static_assert(sizeof(ShaderVarBinding::Value) == sizeof(void*), "pointer-sized value");
    int local = 0;
    // The texture is never dereferenced here; its address is merely stored and compared, so the
    // address of any object will do.
    auto* texture = reinterpret_cast<Texture*>(&local);
    block.SetTexture(t, texture);
    EXPECT_EQ(block.FindVar(t)->value.pointer, texture);
    EXPECT_EQ(block.FindVar(t)->Size(), 8);
    EXPECT_EQ(block.FindVar(t)->GetTexture(), texture);
    // Only the texture setter makes a texture: eight bytes set as a value
    // have the texture's size code but are bytes, whatever came before.
    uint64_t eightBytes = 0x4141414141414141ull;
    block.SetVar(t, &eightBytes, 8);
    EXPECT_EQ(block.FindVar(t)->Size(), 8);
    EXPECT_EQ(block.FindVar(t)->GetTexture(), nullptr);
    // The texture is set again before each of the other setters, so that a null result shows that
    // this setter cleared it.
    block.SetTexture(t, texture);
    block.SetVector(t, 1.0f);
    EXPECT_EQ(block.FindVar(t)->GetTexture(), nullptr);
    block.SetTexture(t, texture);
    block.SetMatrix(t, matrix.get());
    EXPECT_EQ(block.FindVar(t)->GetTexture(), nullptr);
    uint8_t bytes[40] = {};
    block.SetVar(raw, bytes, 40);
    EXPECT_EQ(block.FindVar(raw)->Data(), bytes);
    EXPECT_EQ(block.FindVar(raw)->Size(), 40);
    EXPECT_TRUE(block.FindVar(raw)->IsEnabled());
}

TEST(ShaderVarBlock, BindingRecordsLiveUntilTheirOwnerGoes)
{
    // Both counters are shared by all blocks, so the checks compare with their values at the
    // start.
    int32_t before = ShaderVarBlock::LiveBindings();
    uint32_t generation = ShaderVarBlock::FreeGeneration();
    {
        ShaderVarBlock block;
        int32_t a = block.AddVar(S("SvLifeA"), 0, 0);
        block.AddVar(S("SvLifeB"), 0, 0);
        ShaderVarBinding* kept = block.FindVar(a);
        block.RemoveVar(a);
        // A removed record keeps its address for caches that still hold it.
        EXPECT_EQ(kept->id, a);
        // The removed binding still counts: both records stay allocated until the block is
        // destroyed.
        EXPECT_EQ(ShaderVarBlock::LiveBindings(), before + 2);
        EXPECT_EQ(ShaderVarBlock::FreeGeneration(), generation);
    }
    EXPECT_EQ(ShaderVarBlock::LiveBindings(), before);
    // Freeing records changes the generation, which tells a cache holding binding pointers that
    // they may no longer be valid. RemoveVar alone left it unchanged.
    EXPECT_NE(ShaderVarBlock::FreeGeneration(), generation);
}

} // namespace
