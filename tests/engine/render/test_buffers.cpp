// Vertex and index buffers, the dynamic rings, vertex formats and
// depth-stencil surfaces.
#include "engine/render/DepthStencil.h"
#include "engine/render/DynamicVBuffer.h"
#include "engine/render/IBuffer.h"
#include "tests/engine/render/RenderTestKit.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace rendertest;

namespace {

// These tests drive a real device from a small 8 by 8 scene and check the results from outside the
// buffer classes: in the stored bytes, the picture drawn, the device's call and draw counters, or
// the log. Stored16 reads a 16-bit index straight from the platform buffer, without a lock, so it
// shows what arrived there rather than what an element pointer holds. Each test makes its own
// scene and stops at once if that has no GPU device, since what follows dereferences it.
uint16_t Stored16(IBuffer* b, int32_t i)
{
    uint16_t v;
    std::memcpy(&v, b->platform->Contents() + i * 2, 2);
    return v;
}

TEST(IndexBuffer, WidthFollowsTheVertexCount)
{
    Scene s(8, 8);
    ASSERT_TRUE(s.video->Gpu());
    // Indices count from 0, so 65536 vertices need at most index 65535, which still fits 16 bits;
    // one vertex more needs 65536 and so the wide format. Six indices then take 6 * 2 = 12 or 6 *
    // 4 = 24 bytes.
    std::unique_ptr<IBuffer> narrow(s.video->CreateIBuffer(6, 65536, false, true));
    std::unique_ptr<IBuffer> wide(s.video->CreateIBuffer(6, 65537, false, true));
    EXPECT_TRUE(narrow->Is16Bit());
    EXPECT_EQ(narrow->platform->Size(), 12);
    EXPECT_FALSE(wide->Is16Bit());
    EXPECT_EQ(wide->platform->Size(), 24);
}

TEST(IndexBuffer, SixteenBitElementsNarrowInt32Indices)
{
    Scene s(8, 8);
    ASSERT_TRUE(s.video->Gpu());
    std::unique_ptr<IBuffer> b(s.video->CreateIBuffer(8, 100, false, true));
    ASSERT_NE(b->Lock({0, 8}, 0), nullptr);
    *b->Element(0) = 5;
    *b->Element(1) = 70000;
    *b->Element(3) = 9;
    b->Unlock();
    EXPECT_EQ(Stored16(b.get(), 0), 5);
    // Only the low 16 bits are kept: 70000 - 65536 = 4464.
    EXPECT_EQ(Stored16(b.get(), 1), 4464);
    EXPECT_EQ(Stored16(b.get(), 3), 9);

    // With the read bit an element shows what is stored...
    b->Lock({0, 8}, LockMode::Read);
    EXPECT_EQ(*b->Element(3), 9);
    EXPECT_EQ(*b->Element(1), 4464);
    b->Unlock();
    // ...without it, the value last written through an element pointer.
    b->Lock({0, 8}, 0);
    *b->Element(2) = 77;
    // Elements of a narrow buffer share one int32_t slot, which still holds the 77 meant for
    // element 2. Asking for element 3 also marks it as written, so this mere look replaces the
    // stored 9.
    EXPECT_EQ(*b->Element(3), 77);
    // An element outside the locked range writes nowhere.
    *b->Element(8) = 1234;
    *b->Element(-1) = 1234;
    b->Unlock();
    EXPECT_EQ(Stored16(b.get(), 2), 77);
    // The 77 is here because element 3 was touched without the read bit; the two 1234s written
    // outside the range left no trace.
    EXPECT_EQ(Stored16(b.get(), 3), 77);

    // A locked sub-range counts its elements from its start.
    b->Lock({4, 2}, 0);
    *b->Element(0) = 40;
    *b->Element(1) = 41;
    b->Unlock();
    EXPECT_EQ(Stored16(b.get(), 4), 40);
    EXPECT_EQ(Stored16(b.get(), 5), 41);
    // The lock covered elements 4 and 5 only, so the one after them is unchanged.
    EXPECT_EQ(Stored16(b.get(), 6), 0);
}

TEST(IndexBuffer, IndexedDrawUsesBaseVertexAndBaseIndex)
{
    Scene s(8, 8);
    ASSERT_TRUE(s.video->Gpu());
    // Vertices 0-2 are junk; the quad starts at vertex 3 (the base vertex).
    std::vector<Vertex> v = {{0, 0, 0.5f, 0xFFFF0000u, 0, 0}, {8, 0, 0.5f, 0xFFFF0000u, 0, 0},
                             {0, 8, 0.5f, 0xFFFF0000u, 0, 0}, {1.5f, 1.5f, 0.5f, 0xFF00FF00u, 0, 0},
                             {3.5f, 1.5f, 0.5f, 0xFF00FF00u, 0, 0}, {1.5f, 3.5f, 0.5f, 0xFF00FF00u, 0, 0},
                             {3.5f, 3.5f, 0.5f, 0xFF00FF00u, 0, 0}};
    s.Bind(v);
    // Added to each index when drawing: index 0 means vertex 3, and index 3 means vertex 6, the
    // last one.
    s.buffer->SetBase(3);
    std::unique_ptr<IBuffer> ib(s.video->CreateIBuffer(10, 4, false, true));
    ib->Lock({0, 10}, 0);
    const int32_t indices[10] = {9, 9, 9, 9, 0, 1, 2, 1, 3, 2};
    for (int32_t i = 0; i < 10; ++i)
        *ib->Element(i) = indices[i];
    ib->Unlock();
    // Skips the four 9s. Start 0 of the draw below becomes position 4, so the six indices read are
    // 0, 1, 2, 1, 3, 2: two triangles forming the quad. Without this base the draw would begin
    // with the 9s.
    ib->SetBase(4);
    s.video->SetIndices(ib.get());
    s.video->SetRenderState(osGpuRenderState::CullMode, osGpuValue::CullNone);
    s.video->Clear(ClearFlags::Target | ClearFlags::Depth, {0, 0, 0, 1}, 1, 0);
    s.video->DrawIndexed({0, 6}, {0, 4}, PrimitiveType::TriangleList);
    auto green = [](uint32_t p) { return p == 0xFF00FF00u; };
    // Pixel centres lie on whole coordinates, so a quad from 1.5 to 3.5 covers pixels 2 and 3 both
    // ways. Red anywhere would show up as a gap in the quad or not at all, since the filter
    // accepts exact green.
    EXPECT_EQ(Picture(s.Shot(), 8, green), "........\n"
                                            "........\n"
                                            "..##....\n"
                                            "..##....\n"
                                            "........\n"
                                            "........\n"
                                            "........\n"
                                            "........\n");
    // The index buffer is destroyed before the scene, so it is unbound while both still exist.
    s.video->SetIndices(nullptr);
}

TEST(IndexBuffer, IndexedDrawNeverReadsPastTheIndices)
{
    Scene s(8, 8);
    ASSERT_TRUE(s.video->Gpu());
    s.Bind({{0, 0, 0.5f, 0, 0, 0}, {8, 0, 0.5f, 0, 0, 0}, {0, 8, 0.5f, 0, 0, 0}});
    std::unique_ptr<IBuffer> ib(s.video->CreateIBuffer(6, 3, false, true));
    ib->Lock({0, 6}, 0);
    for (int32_t i = 0; i < 6; ++i)
        *ib->Element(i) = i % 3;
    ib->Unlock();
    s.video->SetIndices(ib.get());
    osGpuDevice* gpu = s.video->Gpu();
    const int64_t before = gpu->Counters().draws;
    // 3 + 3 = 6 ends exactly at the buffer's size and is allowed; the next draw needs 4 + 3 = 7
    // indices and must not reach the counter.
    s.video->DrawIndexed({3, 3}, {0, 3}, PrimitiveType::TriangleList);
    EXPECT_EQ(gpu->Counters().draws, before + 1) << "the last three indices draw";
    s.video->DrawIndexed({4, 3}, {0, 3}, PrimitiveType::TriangleList);
    // A start so large that start + count does not fit 32 bits.
    gpu->DrawIndexedPrimitive(osGpuPrimitive::TriangleList, 0, 0, 3, INT32_MAX - 1, 1);
    // INT32_MAX - 1 plus 3 indices would wrap to a negative number in 32 bits and slip under a
    // plain comparison with the size. The count still stands at the one valid draw.
    EXPECT_EQ(gpu->Counters().draws, before + 1);
    s.video->SetIndices(nullptr);
}

TEST(DynamicBuffer, RingWrapsWithDiscard)
{
    Scene s(8, 8);
    ASSERT_TRUE(s.video->Gpu());
    DynamicVBuffer ring = s.video->CreateDynamicVBuffer(sizeof(Vertex), 10, true);
    ASSERT_NE(ring.buffer, nullptr);
    EXPECT_EQ(ring.offset, 0);
    // Despite its name this is the starting value of all GL calls; the checks below look at the
    // difference.
    int64_t discards = s.video->Gpu()->Counters().glCalls;
    // 0 + 4 < 10 and 4 + 4 < 10: both without overwrite, at their offsets.
    ASSERT_NE(ring.Lock(4), nullptr);
    ring.Unlock();
    EXPECT_EQ(ring.buffer->GetBase(), 0);
    ring.Advance(4);
    ring.Lock(4);
    ring.Unlock();
    EXPECT_EQ(ring.buffer->GetBase(), 4);
    ring.Advance(4);
    EXPECT_EQ(s.video->Gpu()->Counters().glCalls - discards, 2); // the two uploads
    // 8 + 2 reaches the size: back to 0 with a discarding lock.
    ring.Lock(2);
    ring.Unlock();
    // A lock must end strictly before the size, so 8 + 2 = 10 wraps although two vertices would
    // just fit.
    EXPECT_EQ(ring.offset, 0);
    EXPECT_EQ(ring.buffer->GetBase(), 0);
    EXPECT_EQ(s.video->Gpu()->Counters().glCalls - discards, 4); // discard + upload
    ring.Advance(2);
    // More than the whole ring can never fit, even after wrapping, so the lock fails.
    EXPECT_EQ(ring.Lock(11), nullptr);
    // The ring does not free its buffer when it goes out of scope; whoever created it deletes it.
    delete ring.buffer;

    // The index ring follows the same rule and moves its own buffer's base.
    DynamicIBuffer indices = s.video->CreateDynamicIBuffer(6, 100, true);
    ASSERT_NE(indices.Lock(3), nullptr);
    indices.Unlock();
    indices.Advance(3);
    ASSERT_NE(indices.Lock(2), nullptr);
    indices.Unlock();
    EXPECT_EQ(indices.buffer->GetBase(), 3);
    indices.Advance(2);
    ASSERT_NE(indices.Lock(2), nullptr);
    indices.Unlock();
    // With 6 indices, 0 + 3 and 3 + 2 stay below the size, but 5 + 2 = 7 does not, so the third
    // lock starts over at 0.
    EXPECT_EQ(indices.offset, 0);
    EXPECT_EQ(indices.buffer->GetBase(), 0);
    EXPECT_EQ(indices.Lock(7), nullptr);
    delete indices.buffer;
}

TEST(DynamicBuffer, ResetEmptiesDefaultPoolBuffersAndZeroesTheirBase)
{
    Scene s(8, 8);
    ASSERT_TRUE(s.video->Gpu());
    std::unique_ptr<VBuffer> dynamic(s.video->CreateVBuffer(4, 8, true, true));
    std::unique_ptr<VBuffer> managed(s.video->CreateVBuffer(4, 8, false, true));
    for (VBuffer* b : {dynamic.get(), managed.get()}) {
        b->Lock({0, 1}, 0);
        *static_cast<uint32_t*>(b->Element(0)) = 0xABCDEF01u;
        b->Unlock();
        b->SetBase(5);
    }
    // A second Init resets the device. The dynamic buffer gets fresh, zeroed storage and base 0,
    // so its owner must fill it again; the managed one keeps both its contents and its base of 5.
    s.video->Init(nullptr, {8, 8});
    auto* d = static_cast<D3D9VBuffer*>(dynamic.get());
    auto* m = static_cast<D3D9VBuffer*>(managed.get());
    EXPECT_EQ(d->GetBase(), 0);
    ASSERT_NE(d->platform, nullptr);
    uint32_t first;
    std::memcpy(&first, d->platform->Contents(), 4);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(m->GetBase(), 5);
    std::memcpy(&first, m->platform->Contents(), 4);
    EXPECT_EQ(first, 0xABCDEF01u);
}

TEST(DynamicBuffer, SoftwareFixKeepsContents)
{
    fixtures::LogCapture log(0);
    Scene s(8, 8);
    ASSERT_TRUE(s.video->Gpu());
    std::unique_ptr<IBuffer> ib(s.video->CreateIBuffer(4, 4, false, true));
    ib->Lock({0, 4}, 0);
    *ib->Element(2) = 3;
    ib->Unlock();
    s.Bind({{0, 0, 0, 0, 0, 0}});
    s.video->SetIndices(ib.get());
    // Both buffers are bound at this point. The move to system memory must carry the contents
    // over, which index 2 shows below.
    s.video->FixBuffersForSoftware();
    EXPECT_TRUE(log.Contains("Fixing VBuffer"));
    EXPECT_TRUE(log.Contains("Fixing IBuffer"));
    EXPECT_EQ(static_cast<D3D9VBuffer*>(s.buffer.get())->pool, osGpuPool::SystemMem);
    EXPECT_EQ(Stored16(ib.get(), 2), 3);
    log.Clear();
    s.video->FixBuffersForSoftware();
    // Buffers already moved are left alone, so a second call logs nothing.
    EXPECT_TRUE(log.Lines().empty());
    s.video->SetIndices(nullptr);
}

TEST(VertexFormatSharing, EqualListsShareOneDeclaration)
{
    Scene s(8, 8);
    ASSERT_TRUE(s.video->Gpu());
    int32_t before = s.video->vertexDecls.Count();
    const VertexElement list[2] = {{0, 0, 2, 0, 0, 0}, {0, 12, 4, 0, 10, 0}};
    std::unique_ptr<VertexFormat> a(s.video->CreateVertexFormat(list, 2));
    std::unique_ptr<VertexFormat> b(s.video->CreateVertexFormat(list, 2));
    // The device's own line format has this very list.
    EXPECT_EQ(a->GetDecl(), b->GetDecl());
    // The count was taken after the device had made its own formats, so sharing the line format's
    // declaration adds none.
    EXPECT_EQ(s.video->vertexDecls.Count(), before);
    // Differs from the first list in the last number alone, which is enough to need a new
    // declaration.
    const VertexElement other[2] = {{0, 0, 2, 0, 0, 0}, {0, 12, 4, 0, 10, 1}};
    std::unique_ptr<VertexFormat> c(s.video->CreateVertexFormat(other, 2));
    std::unique_ptr<VertexFormat> d(s.video->CreateVertexFormat(other, 2));
    EXPECT_EQ(s.video->vertexDecls.Count(), before + 1);
    EXPECT_EQ(c->GetDecl()->useCount, 2);
    c.reset();
    // Declarations are counted by use: d still holds this one, and it leaves the list only with
    // its last user.
    EXPECT_EQ(s.video->vertexDecls.Count(), before + 1);
    d.reset();
    EXPECT_EQ(s.video->vertexDecls.Count(), before);
}

TEST(DepthStencilSurface, FormatFallbackAndFailureLog)
{
    Scene s(8, 8);
    ASSERT_TRUE(s.video->Gpu());
    osGpuDevice* gpu = s.video->Gpu();
    std::unique_ptr<DepthStencil> plain(s.video->CreateDepthStencil({16, 16}, TextureFormat::D24S8, false, nullptr));
    EXPECT_EQ(plain->format, osGpuFormat::D24S8);
    ASSERT_NE(plain->platform, nullptr);
    gpu->DenyFormat(osGpuFormat::D24S8, true);
    gpu->DenyFormat(osGpuFormat::D32, true);
    s.video->Init(nullptr, {8, 8}); // the format cache lives until the next Init
    std::unique_ptr<DepthStencil> only16(s.video->CreateDepthStencil({16, 16}, TextureFormat::D24S8, true, nullptr));
    // With D24S8 and D32 both denied, the request falls back to D16 and the object reports the
    // format it really got.
    EXPECT_EQ(only16->format, osGpuFormat::D16);
    EXPECT_NE(only16->platform, nullptr);
    gpu->DenyFormat(osGpuFormat::D16, true);
    s.video->Init(nullptr, {8, 8});
    fixtures::LogCapture log(3);
    std::unique_ptr<DepthStencil> none(s.video->CreateDepthStencil({16, 16}, TextureFormat::D16, true, nullptr));
    // When no format is left the create call still returns an object, so callers must test its
    // platform surface rather than the pointer.
    EXPECT_EQ(none->platform, nullptr);
    EXPECT_TRUE(log.Contains("D3D9Video: Failed creating DepthStencil surface"));
    EXPECT_TRUE(log.Contains("D3D9Video: Size = 16, 16"));
    EXPECT_TRUE(log.Contains("D3D9Video: AutoDiscard = 1"));
    // A depth surface bound as the current one is dropped when deleted.
    s.video->SetDepthStencil(plain.get());
    plain.reset();
    EXPECT_EQ(s.video->GetDepthStencil(), nullptr);
}

} // namespace
