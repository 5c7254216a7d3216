// The sprite and text batcher on the headless device: the quads it writes
// into its rings (clip positions, texel-centre coordinates, colours,
// anchoring, colour codes, shadows), the ring rule at the rings' end, texts
// longer than one draw, and the pixels its three shared shaders put on the
// screen.
#include "engine/render/IBuffer.h"
#include "engine/render/ShaderVarRegistry.h"
#include "engine/render/dcFont.h"
#include "engine/render/dcSpriteBatch.h"
#include "os/osGpuDevice.h"
#include "tests/engine/render/RenderTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The explicit size lets a zero byte inside the string survive: the range test passes five bytes,
// "ab", a zero and "cd", which a conversion from a C string would cut to two.
dcString S(const std::string& s) { return dcString::FromBytes(s.data(), static_cast<int32_t>(s.size())); }

// ------------------------------------------------------------ test shaders

// The sprite shaders as GLSL: "World" (registers 0-3) takes the clip-space
// position through, "Tex0" is sampled and multiplied by the vertex colour.
// Both are found up the parent chain, in the batcher.
const char* kSpriteVertex = R"(#version 450 core
layout(location = 0) in vec2 position;
layout(location = 4) in vec4 colour;
layout(location = 8) in vec2 uv;
layout(std140, binding = 0) uniform VertexConstants { vec4 c[256]; };
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec4 vColour;
layout(location = 1) out vec2 vUv;
)";
// Kept apart from the declarations because osGpuVertexEpilogue is defined in neither half; whoever
// joins the two has to supply it between them. Each dot product takes one constant register as a
// row, so with an identity "World" the position comes out unchanged, at depth 0.5.
const char* kSpriteVertexMain = R"(
void main()
{
    vec4 p = vec4(position, 0.5, 1.0);
    gl_Position = vec4(dot(p, c[0]), dot(p, c[1]), dot(p, c[2]), dot(p, c[3]));
    vColour = colour;
    vUv = uv;
    osGpuVertexEpilogue();
}
)";
const char* kSpritePixel = R"(#version 450 core
layout(location = 0) in vec4 vColour;
layout(location = 1) in vec2 vUv;
layout(binding = 0) uniform sampler2D tex0;
layout(location = 0) out vec4 outColour;
)";
// Calls osGpuAlphaTest, which is likewise supplied between the two halves. The test gets the alpha
// after the multiplication, so a translucent vertex colour counts as well as the texture's own
// alpha.
const char* kSpritePixelMain = R"(
void main()
{
    outColour = texture(tex0, vUv) * vColour;
    osGpuAlphaTest(outColour.a);
}
)";

// Chooses the blend states in SpriteShader::ApplyFragment, one value for each of the batcher's
// three shared shaders.
enum class Blend { Solid, Alpha, Add };

// Stands in for the batcher's shared shaders. One GLSL program serves all three; the instances
// differ in the blend states they set. It holds no texture or matrix itself, so a draw shows
// whatever the batcher has put into its variables by then.
class SpriteShader : public rendertest::ProgramShader {
public:
    SpriteShader(D3D9Video* video, Blend blend)
        : ProgramShader(video, kSpriteVertex, kSpriteVertexMain, kSpritePixel, kSpritePixelMain), blend(blend)
    {
    }

    // Runs the base class first and then puts the sprite's constants, texture and render states on
    // top. All of them are set again on each call, so nothing left over from a previous shader
    // shows through.
    bool ApplyFragment(int32_t pass, int32_t fragment) override
    {
        ProgramShader::ApplyFragment(pass, fragment);
        // First register 0 and a count of 4: the c[0] to c[3] that the vertex shader multiplies
        // by.
        m_video->SetVertexConstants({0, 4}, FindVar(ShaderVarRegistry::GetId(S("World"))));
        const ShaderVarBinding* tex = FindVar(ShaderVarRegistry::GetId(S("Tex0")));
        // A missing "Tex0" binds null rather than leaving the previous draw's texture in the slot.
        m_video->BindTexture(0, tex ? static_cast<Texture*>(const_cast<void*>(tex->value.pointer)) : nullptr);
        // With the depth test off, sprites cover each other purely in drawing order. Shadows under
        // glyphs and the rectangle over queued sprites both rely on that.
        m_video->SetRenderState(osGpuRenderState::ZEnable, 0);
        m_video->SetRenderState(osGpuRenderState::CullMode, osGpuValue::CullNone);
        m_video->SetRenderState(osGpuRenderState::AlphaBlendEnable, blend == Blend::Solid ? 0 : 1);
        // The factors are set for Solid too, where they have no effect because blending is off.
        // Alpha gives source * a + target * (1 - a); Add gives source * a + target.
        m_video->SetRenderState(osGpuRenderState::SrcBlend, 5);                         // source alpha
        m_video->SetRenderState(osGpuRenderState::DestBlend, blend == Blend::Add ? 2 : 6); // one, 1 - source alpha
        return true;
    }

    Blend blend;
};

// The names asked of the loader, in order. The loader is a plain function without access to the
// fixture, so the list is a function static that outlives each test; Open empties it.
std::vector<std::string>& LoadedNames()
{
    static std::vector<std::string> names;
    return names;
}

// Installed as the device's shader loader. It notes the name before looking at it, so unknown
// names are recorded too, and for those it reports found = false along with a NullShader instead
// of a null pointer.
Shader* LoadSpriteShader(D3D9Video* video, const dcString& name, bool& found)
{
    LoadedNames().push_back(name.c_str());
    const std::string n = name.c_str();
    found = n == "dcSprite_Solid.DCS" || n == "dcSprite_Alpha.DCS" || n == "dcSprite_Add.DCS";
    if (!found)
        return new NullShader;
    // Creates a new object on every call. If two batchers hand out the same pointer, the sharing
    // is therefore the batcher's doing and not the loader's.
    return new SpriteShader(video, n == "dcSprite_Solid.DCS" ? Blend::Solid
                                   : n == "dcSprite_Alpha.DCS" ? Blend::Alpha
                                                               : Blend::Add);
}

// Ring buffers that remember how they were locked.
struct LockRecord {
    int32_t first;
    int32_t count;
    uint32_t mode;
};

// Notes each lock and then passes it on to the real buffer, so drawing works as usual while the
// test reads the ranges and modes. The 20 bytes are one dcSpriteVertex: 8 for the position, 4 for
// the colour, 8 for the texture coordinates.
class SpyVBuffer : public D3D9VBuffer {
public:
    SpyVBuffer(D3D9Video* video, int32_t count)
        : D3D9VBuffer(video, 20, count, osGpuUsage::WriteOnly | osGpuUsage::Dynamic, osGpuPool::Default)
    {
    }
    void* Lock(const VideoRange& range, uint32_t mode) override
    {
        locks.push_back({range.first, range.count, mode});
        return D3D9VBuffer::Lock(range, mode);
    }
    std::vector<LockRecord> locks;
};

// The index counterpart of SpyVBuffer. No stride is passed, as the base class holds 16-bit
// indices.
class SpyIBuffer : public D3D9IBuffer16 {
public:
    SpyIBuffer(D3D9Video* video, int32_t count)
        : D3D9IBuffer16(video, count, osGpuUsage::WriteOnly | osGpuUsage::Dynamic, osGpuPool::Default)
    {
    }
    void* Lock(const VideoRange& range, uint32_t mode) override
    {
        locks.push_back({range.first, range.count, mode});
        return D3D9IBuffer16::Lock(range, mode);
    }
    std::vector<LockRecord> locks;
};

// A quad of the last draw, back in pixels and texels.
struct Quad {
    // Only two opposite corners are kept, which is enough for an upright quad; Drawn checks that
    // the other two agree with them.
    float x0, y0, x1, y1; // top-left and bottom-right corners in pixels
    uint32_t colour;
    // The half texel that the batcher adds is already taken off, so these compare directly with a
    // source rectangle.
    float u0, v0, u1, v1; // in texels
};

// ------------------------------------------------------------------ fixture

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

class SpriteBatchTest : public ::testing::Test {
protected:
    // Called by each test rather than from SetUp, so that a test can choose its own screen size.
    // 800 x 600 keeps the arithmetic easy: one unit of clip space is 400 pixels across and 300
    // down.
    void Open(int32_t width = 800, int32_t height = 600)
    {
        scene = std::make_unique<rendertest::Scene>(width, height);
        if (!scene->video->Gpu())
            GTEST_SKIP() << "no headless GL device";
        video = scene->video.get();
        // Has to come before the batcher is made, since the batcher's constructor loads the shared
        // shaders. Emptying the name list here as well makes the counts in the tests start at
        // zero.
        D3D9Video::SetShaderLoader(&LoadSpriteShader);
        LoadedNames().clear();
        batch = std::make_unique<dcSpriteBatch>(video);
    }
    void TearDown() override
    {
        // The batcher and everything made on the device go before it.
        font.reset();
        textures.clear();
        batch.reset();
        // The loader is set on the class, not on one device, so it would otherwise stay in place
        // for tests that follow.
        D3D9Video::SetShaderLoader(nullptr);
        scene.reset();
    }

    // Makes a texture from w * h pixels given row by row. The fixture keeps ownership in
    // `textures`; the returned pointer stays good until TearDown.
    Texture* MakeTexture(int32_t w, int32_t h, const std::vector<uint32_t>& pixels)
    {
        TextureDesc desc;
        desc.format = TextureFormat::A8R8G8B8;
        desc.width = desc.thirdSize = w;
        desc.height = desc.surfaceHeight = h;
        textures.emplace_back(video->CreateTexture(desc));
        Texture* t = textures.back().get();
        // The row pitch is in bytes, 4 per pixel: a 64-wide texture gives 256. The cast is there
        // because the source descriptor takes a non-const pointer.
        EXPECT_TRUE(t->Upload({0, 0, w, h}, 0, {const_cast<uint32_t*>(pixels.data()), 4 * w}, TextureFormat::A8R8G8B8));
        return t;
    }
    Texture* MakeTexture(int32_t w, int32_t h)
    {
        return MakeTexture(w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, kOpaqueWhite));
    }

    // A font on a 64 x 128 texture: glyph c is the 4 x 8 cell at column c % 16,
    // row c / 16, whose first three columns are opaque white.
    const dcFont* MakeCellFont()
    {
        std::vector<uint32_t> pixels(64 * 128);
        // All 256 cells get the same picture, so a character can be told only by where its cell
        // lies. The fourth column has alpha 0 and leaves a one-pixel gap between neighbours on the
        // screen.
        for (int32_t y = 0; y < 128; ++y)
            for (int32_t x = 0; x < 64; ++x)
                pixels[y * 64 + x] = x % 4 == 3 ? 0x00FFFFFFu : kOpaqueWhite;
        font = std::make_unique<dcFont>();
        for (int32_t c = 0; c < 256; ++c) {
            // For example 'A' is 65: column 1 and row 4, so the cell runs from (4, 32) to (8, 40).
            const float left = static_cast<float>((c % 16) * 4);
            const float top = static_cast<float>((c / 16) * 8);
            font->glyphs[c] = {left, top, left + 4.0f, top + 8.0f};
        }
        TextureDesc desc;
        desc.format = TextureFormat::A8R8G8B8;
        desc.width = desc.thirdSize = 64;
        desc.height = desc.surfaceHeight = 128;
        font->texture = video->CreateTexture(desc);
        EXPECT_TRUE(font->texture->Upload({0, 0, 64, 128}, 0, {pixels.data(), 256}, TextureFormat::A8R8G8B8));
        return font.get();
    }
    // The character a quad of the cell font shows.
    char CellChar(const Quad& q) const
    {
        // Reverses the layout of MakeCellFont. For 'A', u0 = 4 and v0 = 32 give 32 / 8 * 16 + 4 /
        // 4 = 65. The texture's sides are powers of two, so the coordinates survive the division
        // and multiplication exactly and the cast does not fall one short.
        return static_cast<char>(static_cast<int32_t>(q.v0) / 8 * 16 + static_cast<int32_t>(q.u0) / 4);
    }
    std::string Chars(const std::vector<Quad>& quads) const
    {
        std::string s;
        for (const Quad& q : quads)
            s += CellChar(q);
        return s;
    }

    // The quads of the last draw, read from the vertex ring's contents at the
    // draw's base, with the texel sizes of `texture`.
    std::vector<Quad> Drawn(float texelW = 64.0f, float texelH = 64.0f)
    {
        // The ring's offset stands just behind the last vertex written and the buffer's base at
        // the start of the last draw, so their difference is that draw's vertex count. A text
        // split over several draws therefore yields its final piece alone.
        DynamicVBuffer& ring = batch->VertexRing();
        const int32_t base = ring.buffer->GetBase();
        const int32_t count = ring.offset - base;
        // Reads the buffer's contents directly rather than through Lock, so the spies record
        // nothing for it.
        const auto* v = reinterpret_cast<const dcSpriteVertex*>(
                            static_cast<D3D9VBuffer*>(ring.buffer)->platform->Contents()) +
                        base;
        // Half the viewport, taking its origin as zero. The factor undoes the clip transform: on
        // 800 pixels x = -0.84 gives 0.16 * 400 = 64. For y the sign is turned as well, because
        // clip space points up and pixels count down.
        const float hw = video->viewport.maxX / 2.0f;
        const float hh = video->viewport.maxY / 2.0f;
        std::vector<Quad> quads;
        // Comparing i + 3 keeps an incomplete quad at the end from being read past the count.
        for (int32_t i = 0; i + 3 < count; i += 4) {
            // Corners in order top-left, bottom-left, bottom-right, top-right.
            EXPECT_EQ(v[i].x, v[i + 1].x);
            // These four checks hold for upright quads alone. A turned quad fails them, which is
            // why the quarter-turn test reads its vertices itself.
            EXPECT_EQ(v[i + 2].x, v[i + 3].x);
            EXPECT_EQ(v[i].y, v[i + 3].y);
            EXPECT_EQ(v[i + 1].y, v[i + 2].y);
            for (int32_t k = 1; k < 4; ++k)
                EXPECT_EQ(v[i + k].colour, v[i].colour);
            quads.push_back({(v[i].x + 1.0f) * hw, (1.0f - v[i].y) * hh, (v[i + 2].x + 1.0f) * hw,
                             (1.0f - v[i + 2].y) * hh, v[i].colour, v[i].u * texelW - 0.5f, v[i].v * texelH - 0.5f,
                             v[i + 2].u * texelW - 0.5f, v[i + 2].v * texelH - 0.5f});
        }
        return quads;
    }
    // The last draw's indices as stored, relative to the draw's base vertex. The values therefore
    // do not depend on where in the ring the vertices lie.
    std::vector<int32_t> DrawnIndices()
    {
        DynamicIBuffer& ring = batch->IndexRing();
        const int32_t base = ring.buffer->GetBase();
        const auto* stored = reinterpret_cast<const uint16_t*>(ring.buffer->platform->Contents()) + base;
        return std::vector<int32_t>(stored, stored + (ring.offset - base));
    }

    // Puts spies in place of the rings' buffers.
    std::pair<SpyVBuffer*, SpyIBuffer*> Spy()
    {
        // The rings hold plain pointers, so the old buffers are freed here and replaced at once.
        // The new ones belong to the batcher; the returned pointers are for looking, and a second
        // call to Spy makes them invalid. The rings' offsets are not touched and carry on from
        // where they were.
        delete batch->VertexRing().buffer;
        delete batch->IndexRing().buffer;
        auto* vb = new SpyVBuffer(video, dcSpriteBatch::RingVertices);
        auto* ib = new SpyIBuffer(video, dcSpriteBatch::RingIndices);
        batch->VertexRing().buffer = vb;
        batch->IndexRing().buffer = ib;
        return {vb, ib};
    }

    std::unique_ptr<rendertest::Scene> scene;
    // Not owned: points into `scene` and dies with it.
    D3D9Video* video = nullptr;
    std::unique_ptr<dcSpriteBatch> batch;
    std::vector<std::unique_ptr<Texture>> textures;
    std::unique_ptr<dcFont> font;
};

const dcColor kWhite{1.0f, 1.0f, 1.0f, 1.0f};
// Pixels come back from clip space with float rounding.
constexpr float kPx = 1e-3f;

// ----------------------------------------------------------- construction

TEST_F(SpriteBatchTest, BuildsRingsFormatVariablesWhiteTextureAndSharedShaders)
{
    // Checks what the constructor alone has set up; nothing is drawn in this test.
    Open();
    DynamicVBuffer& vertices = batch->VertexRing();
    ASSERT_NE(vertices.buffer, nullptr);
    EXPECT_EQ(vertices.buffer->GetCount(), 65536);
    EXPECT_EQ(vertices.buffer->GetStride(), 20);
    EXPECT_EQ(vertices.offset, 0);
    ASSERT_NE(batch->IndexRing().buffer, nullptr);
    EXPECT_EQ(batch->IndexRing().buffer->GetCount(), 65536);
    EXPECT_TRUE(batch->IndexRing().buffer->Is16Bit());
    EXPECT_NE(batch->IndexRing().buffer->usage & osGpuUsage::Dynamic, 0u);

    // The second number of each element is its byte offset: position at 0, colour at 8, texture
    // coordinates at 12. The last is 8 bytes long, which ends the vertex at the stride of 20
    // checked above.
    const std::vector<VertexElement> expected = {{0, 0, 1, 0, 0, 0}, {0, 8, 4, 0, 10, 0}, {0, 12, 1, 0, 5, 0}};
    ASSERT_NE(batch->GetVertexFormat(), nullptr);
    EXPECT_EQ(batch->GetVertexFormat()->GetDecl()->elements, expected);

    for (const char* name : {"World", "Tex0"}) {
        SCOPED_TRACE(name);
        ShaderVarBinding* b = batch->FindVar(ShaderVarRegistry::GetId(S(name)));
        ASSERT_NE(b, nullptr);
        // The owner check shows that the variable was found in the batcher itself and not further
        // up a parent chain.
        EXPECT_EQ(b->owner, batch.get());
        EXPECT_EQ(b->storage, 3);
        EXPECT_FALSE(b->IsPrivate());
    }

    Texture* white = batch->GetWhiteTexture();
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->ImageWidth(), 1.0f);
    EXPECT_EQ(white->SurfaceHeight(), 1.0f);
    dcArray<uint32_t> pixels;
    ASSERT_TRUE(video->GetTextureData(white, pixels));
    ASSERT_EQ(pixels.Count(), 1);
    // The alpha byte is masked off, so the test fixes nothing but the colour channels of the white
    // texel.
    EXPECT_EQ(pixels[0] & 0x00FFFFFFu, 0x00FFFFFFu);

    // The shared shaders by name, the batcher their parent; a second
    // batcher loads nothing and hands out the same handles.
    EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"dcSprite_Solid.DCS", "dcSprite_Alpha.DCS", "dcSprite_Add.DCS"}));
    Shader* shared[3] = {dcSpriteBatch::SolidShader(), dcSpriteBatch::AlphaShader(), dcSpriteBatch::AddShader()};
    // The casts hold because LoadSpriteShader makes a SpriteShader for each of these three names;
    // a changed name would yield a NullShader and break them.
    EXPECT_EQ(static_cast<SpriteShader*>(shared[0])->blend, Blend::Solid);
    EXPECT_EQ(static_cast<SpriteShader*>(shared[1])->blend, Blend::Alpha);
    EXPECT_EQ(static_cast<SpriteShader*>(shared[2])->blend, Blend::Add);
    for (Shader* s : shared)
        EXPECT_EQ(s->GetParent(), batch.get());
    {
        // The inner scope destroys the second batcher while the first lives on. The checks behind
        // it show that its end does not take the shared shaders along.
        dcSpriteBatch second(video);
        EXPECT_EQ(LoadedNames().size(), 3u);
        EXPECT_EQ(dcSpriteBatch::AlphaShader(), shared[1]);
    }
    // Still alive and still the first batcher's.
    EXPECT_EQ(dcSpriteBatch::AlphaShader(), shared[1]);
    // A second batcher must not make itself the parent: the shaders would then look up "World" and
    // "Tex0" in an object that is gone.
    EXPECT_EQ(shared[1]->GetParent(), batch.get());
    EXPECT_GE(video->shaders.IndexOf(shared[1]), 0);
}

TEST_F(SpriteBatchTest, SharedShadersGoWithTheLastBatcherAndComeBackWithTheNext)
{
    Open();
    batch.reset();
    // The last batcher's end takes the shaders off the device, not merely out of the static
    // handles.
    EXPECT_EQ(video->shaders.Count(), 0);
    batch = std::make_unique<dcSpriteBatch>(video);
    // Three names from Open and three more from the new batcher, as the list was not emptied in
    // between.
    EXPECT_EQ(LoadedNames().size(), 6u);
    EXPECT_EQ(video->shaders.Count(), 3);
    ASSERT_NE(dcSpriteBatch::AlphaShader(), nullptr);
    EXPECT_EQ(dcSpriteBatch::AlphaShader()->GetParent(), batch.get());
}

// ---------------------------------------------------------------- sprites

TEST_F(SpriteBatchTest, DrawSpriteWritesClipPositionsAndTexelCentres)
{
    // Starts on fresh rings, so the first quad's vertices lie at the very start of the buffer and
    // can be read without a base.
    Open();
    Texture* t = MakeTexture(64, 64);
    batch->DrawSprite(t, {0, 0, 64, 64}, {0, 0}, kWhite, dcSpriteBatch::AlphaShader());

    // The raw vertices: clip x from -1 to -0.84, y from 1 down by 64/300,
    // texture coordinates from 0.5/64 to 64.5/64.
    const auto* v = reinterpret_cast<const dcSpriteVertex*>(
        static_cast<D3D9VBuffer*>(batch->VertexRing().buffer)->platform->Contents());
    // 64 pixels are 64 / 300 of the half height, about 0.213, so the lower edge lies near 0.787.
    // Across, 64 / 400 = 0.16 gives the -0.84 below.
    const float bottom = 1.0f - 64.0f / 300.0f;
    const dcSpriteVertex expected[4] = {
        {-1.0f, 1.0f, kOpaqueWhite, 0.5f / 64, 0.5f / 64},
        {-1.0f, bottom, kOpaqueWhite, 0.5f / 64, 64.5f / 64},
        {-0.84f, bottom, kOpaqueWhite, 64.5f / 64, 64.5f / 64},
        {-0.84f, 1.0f, kOpaqueWhite, 64.5f / 64, 0.5f / 64},
    };
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(v[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(v[i].y, expected[i].y);
        EXPECT_EQ(v[i].colour, expected[i].colour);
        EXPECT_FLOAT_EQ(v[i].u, expected[i].u);
        EXPECT_FLOAT_EQ(v[i].v, expected[i].v);
    }
    // Two triangles that share the diagonal from the top-left corner 0 to the bottom-right corner
    // 2.
    EXPECT_EQ(DrawnIndices(), (std::vector<int32_t>{0, 2, 1, 0, 3, 2}));

    // One draw of the one quad through the alpha shader, with "Tex0" and
    // "World" set in the batcher.
    EXPECT_EQ(video->stats.drawCalls, 1);
    EXPECT_EQ(video->stats.primitives, 2);
    EXPECT_EQ(video->stats.vertices, 4);
    EXPECT_EQ(video->boundShader, dcSpriteBatch::AlphaShader());
    EXPECT_EQ(video->boundPass, 0);
    EXPECT_EQ(video->boundIndices, batch->IndexRing().buffer);
    EXPECT_EQ(video->boundDecl, batch->GetVertexFormat()->GetDecl());
    // The variables keep their values after the draw, so the texture can still be read back here.
    EXPECT_EQ(batch->FindVar(batch->TextureVar())->value.pointer, t);
    const auto* world = static_cast<const dcMatrix*>(batch->FindVar(batch->WorldVar())->Data());
    ASSERT_NE(world, nullptr);
    // The positions are in clip space already; any matrix other than the identity would move them
    // a second time.
    EXPECT_EQ(std::memcmp(world, &dcMatrixIdentity, sizeof(dcMatrix)), 0);

    // The next call goes on behind it: same relative indices, new bases.
    batch->DrawSprite(t, {0, 0, 8, 8}, {100, 30}, {1, 0, 0, 0.5f}, dcSpriteBatch::SolidShader());
    // The first quad took 4 vertices and 6 indices, so the second starts there and leaves the
    // offsets at 8 and 12.
    EXPECT_EQ(batch->VertexRing().buffer->GetBase(), 4);
    EXPECT_EQ(batch->IndexRing().buffer->GetBase(), 6);
    EXPECT_EQ(batch->VertexRing().offset, 8);
    EXPECT_EQ(batch->IndexRing().offset, 12);
    EXPECT_EQ(DrawnIndices(), (std::vector<int32_t>{0, 2, 1, 0, 3, 2}));
    const std::vector<Quad> q = Drawn();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_NEAR(q[0].x0, 100.0f, kPx);
    EXPECT_NEAR(q[0].y0, 30.0f, kPx);
    EXPECT_NEAR(q[0].x1, 108.0f, kPx);
    EXPECT_NEAR(q[0].y1, 38.0f, kPx);
    // Colour channels are cut, not rounded: 0.5 * 255 = 127.5 becomes 127, which is 0x7F.
    EXPECT_EQ(q[0].colour, 0x7FFF0000u);
}

TEST_F(SpriteBatchTest, StretchedRectangleAndRotatedQuads)
{
    // The texture is not square, so a mix-up of width and height would show in the coordinates and
    // in the turned corners.
    Open();
    Texture* t = MakeTexture(64, 32);

    batch->DrawSpriteStretched(t, {8, 4, 24, 20}, {10, 20, 110, 70}, kWhite, dcSpriteBatch::AlphaShader());
    std::vector<Quad> q = Drawn(64, 32);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_NEAR(q[0].x0, 10.0f, kPx);
    EXPECT_NEAR(q[0].y0, 20.0f, kPx);
    EXPECT_NEAR(q[0].x1, 110.0f, kPx);
    EXPECT_NEAR(q[0].y1, 70.0f, kPx);
    // The source rectangle is given by its edges, not by a size: 8 to 24 are 16 texels, here
    // spread over 100 pixels.
    EXPECT_FLOAT_EQ(q[0].u0, 8.0f);
    EXPECT_FLOAT_EQ(q[0].v0, 4.0f);
    EXPECT_FLOAT_EQ(q[0].u1, 24.0f);
    EXPECT_FLOAT_EQ(q[0].v1, 20.0f);

    // Untextured: the white texture, its one texel everywhere.
    batch->DrawRect({0, 0, 400, 300}, {0, 0, 0, 0.75f}, dcSpriteBatch::SolidShader());
    // The white texture is 1 x 1, hence texel sizes of 1. Both corners carry the coordinate 0.5,
    // the middle of the one texel, which comes back as 0.
    q = Drawn(1, 1);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_NEAR(q[0].x1, 400.0f, kPx);
    EXPECT_NEAR(q[0].y1, 300.0f, kPx);
    // 0.75 * 255 = 191.25 is cut to 191, or 0xBF.
    EXPECT_EQ(q[0].colour, 0xBF000000u);
    EXPECT_FLOAT_EQ(q[0].u0, 0.0f);
    EXPECT_FLOAT_EQ(q[0].v1, 0.0f);
    EXPECT_EQ(batch->FindVar(batch->TextureVar())->value.pointer, batch->GetWhiteTexture());

    // A quarter turn: corner (x, y) about the centre goes to (-y, x); the
    // corners come from the image's size, not the source rectangle's.
    batch->DrawSpriteRotated(t, {0, 0, 16, 16}, 0, {100, 100}, dcMatrix2{0, 1, -1, 0}, 0, kWhite,
                             dcSpriteBatch::AlphaShader());
    const auto* v = reinterpret_cast<const dcSpriteVertex*>(
                        static_cast<D3D9VBuffer*>(batch->VertexRing().buffer)->platform->Contents()) +
                    batch->VertexRing().buffer->GetBase();
    // The image is 64 x 32, so its top-left corner lies at (-32, -16) from the centre. The turn
    // makes that (16, -32), and about (100, 100) it lands at (116, 68). The bottom-right corner
    // (32, 16) goes to (-16, 32), hence (84, 132).
    const float corners[4][2] = {{116, 68}, {84, 68}, {84, 132}, {116, 132}};
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR((v[i].x + 1.0f) * 400.0f, corners[i][0], kPx);
        EXPECT_NEAR((1.0f - v[i].y) * 300.0f, corners[i][1], kPx);
    }
    // Turning moves the positions only: vertex 2 still carries the lower right end of the 16 x 16
    // source rectangle.
    EXPECT_FLOAT_EQ(v[2].u * 64.0f - 0.5f, 16.0f);
    EXPECT_FLOAT_EQ(v[2].v * 32.0f - 0.5f, 16.0f);
}

TEST_F(SpriteBatchTest, SpriteAndScreenAnchors)
{
    Open();
    // The image is 64 x 64; the source rectangle 40 x 16.
    Texture* t = MakeTexture(64, 64);
    // The two anchor flags of a call and the top-left corner expected for a sprite at (100, 50).
    struct Case {
        int32_t sprite;
        int32_t screen;
        float x, y;
    };
    // The two anchors add up independently. For sprite 0x12, half of 64 comes off both values: 100
    // - 32 = 68 and 50 - 32 = 18. For 0x24 the source size comes off: 100 - 40 = 60 and 50 - 16 =
    // 34. With 0x12 on both sides, x is 400 + 100 - 32 = 468 and y is 300 + 50 - 32 = 318. Corners
    // beyond the screen, such as x = 900, are written as they are.
    const Case cases[] = {
        {0, 0, 100, 50},
        {9, 9, 100, 50},       // bits 1 and 8 mean nothing
        {0x12, 0, 68, 18},     // centred by half the image
        {0x24, 0, 60, 34},     // right and bottom by the source rectangle
        {0x06, 0, 100, 18},    // both vertical bits: centring wins
        {0x30, 0, 68, 50},     // both horizontal bits: centring wins
        {0, 0x12, 500, 350},   // from the viewport's centre
        {0, 0x24, 900, 650},   // from its right and bottom edges
        {0, 0x21, 900, 50},    // the statistics overlay's flags
        {0x12, 0x12, 468, 318},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.sprite << " " << c.screen);
        batch->DrawSpriteAligned(t, {0, 0, 40, 16}, c.sprite, {100, 50}, c.screen, kWhite,
                                 dcSpriteBatch::AlphaShader());
        const std::vector<Quad> q = Drawn();
        ASSERT_EQ(q.size(), 1u);
        EXPECT_NEAR(q[0].x0, c.x, kPx);
        EXPECT_NEAR(q[0].y0, c.y, kPx);
        // Whichever size the anchor measures by, the quad drawn is as large as the source
        // rectangle.
        EXPECT_NEAR(q[0].x1, c.x + 40.0f, kPx);
        EXPECT_NEAR(q[0].y1, c.y + 16.0f, kPx);
    }

    // The rotated form anchors by the image's size, half or whole.
    batch->DrawSpriteRotated(t, {0, 0, 40, 16}, 0x24, {100, 100}, dcMatrix2{1, 0, 0, 1}, 0x12, kWhite,
                             dcSpriteBatch::AlphaShader());
    std::vector<Quad> q = Drawn();
    ASSERT_EQ(q.size(), 1u);
    // The screen's centre plus the position gives 500. The right anchor takes off the whole image
    // width of 64, and the quad's own centring another 32, which leaves 404. The same steps down
    // the screen give 300 + 100 - 64 - 32 = 304.
    EXPECT_NEAR(q[0].x0, 400.0f + 100.0f - 64.0f - 32.0f, kPx);
    EXPECT_NEAR(q[0].y0, 300.0f + 100.0f - 64.0f - 32.0f, kPx);

    // A rectangle moves both corners.
    batch->DrawRectAligned({-100, -50, 0, 0}, 0x24, kWhite, dcSpriteBatch::SolidShader());
    q = Drawn();
    ASSERT_EQ(q.size(), 1u);
    // Both corners are moved by the viewport's size, so offsets of -100 and -50 reach back from
    // the lower right corner: 800 - 100 = 700 and 600 - 50 = 550.
    EXPECT_NEAR(q[0].x0, 700.0f, kPx);
    EXPECT_NEAR(q[0].y0, 550.0f, kPx);
    EXPECT_NEAR(q[0].x1, 800.0f, kPx);
    EXPECT_NEAR(q[0].y1, 600.0f, kPx);
}

TEST_F(SpriteBatchTest, RingsRestartWithDiscardExactlyAtTheirEnd)
{
    Open();
    Texture* t = MakeTexture(8, 8);
    // Put in place before the first draw, so every lock of the test is recorded.
    auto [vb, ib] = Spy();
    constexpr uint32_t kDiscard = LockMode::Discard;
    constexpr uint32_t kKeep = LockMode::NoOverwrite;
    struct Case {
        int32_t vertexOffset;
        int32_t indexOffset;
        LockRecord vertexLock;
        LockRecord indexLock;
    };
    // A write goes on behind the last one only while its end stays below 65536. 65531 + 4 = 65535
    // is appended; 65532 + 4 = 65536 would just fit, yet starts over at 0. For the indices the
    // limit lies between 65529 + 6 and 65530 + 6. Each ring restarts on its own, so one can
    // discard while the other goes on.
    const Case cases[] = {
        {65531, 100, {65531, 4, kKeep}, {100, 6, kKeep}},     // ends one short of the end
        {65532, 100, {0, 4, kDiscard}, {100, 6, kKeep}},      // ends exactly at it
        {100, 65529, {100, 4, kKeep}, {65529, 6, kKeep}},
        {100, 65530, {100, 4, kKeep}, {0, 6, kDiscard}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertexOffset << " " << c.indexOffset);
        // The offsets are set by hand, which brings a ring to its end without thousands of draws.
        batch->VertexRing().offset = c.vertexOffset;
        batch->IndexRing().offset = c.indexOffset;
        // Emptied for each case, so that exactly one lock per ring can be demanded below.
        vb->locks.clear();
        ib->locks.clear();
        batch->DrawSprite(t, {0, 0, 8, 8}, {16, 16}, kWhite, dcSpriteBatch::AlphaShader());
        ASSERT_EQ(vb->locks.size(), 1u);
        ASSERT_EQ(ib->locks.size(), 1u);
        EXPECT_EQ(vb->locks[0].first, c.vertexLock.first);
        EXPECT_EQ(vb->locks[0].count, c.vertexLock.count);
        EXPECT_EQ(vb->locks[0].mode, c.vertexLock.mode);
        EXPECT_EQ(ib->locks[0].first, c.indexLock.first);
        EXPECT_EQ(ib->locks[0].count, c.indexLock.count);
        EXPECT_EQ(ib->locks[0].mode, c.indexLock.mode);
        // The draw reads what was written there.
        EXPECT_EQ(vb->GetBase(), c.vertexLock.first);
        EXPECT_EQ(batch->VertexRing().offset, c.vertexLock.first + 4);
        EXPECT_EQ(ib->GetBase(), c.indexLock.first);
        EXPECT_EQ(batch->IndexRing().offset, c.indexLock.first + 6);
        const std::vector<Quad> q = Drawn(8, 8);
        ASSERT_EQ(q.size(), 1u);
        EXPECT_NEAR(q[0].x0, 16.0f, kPx);
        // The indices stay the same even when just one of the two rings has started over, as they
        // count from the draw's base vertex.
        EXPECT_EQ(DrawnIndices(), (std::vector<int32_t>{0, 2, 1, 0, 3, 2}));
    }
}

TEST_F(SpriteBatchTest, CallsThatCannotDrawLeaveTheRingsAlone)
{
    Open();
    const dcFont* f = MakeCellFont();
    Texture* t = MakeTexture(8, 8);
    // The calls in turn lack a shader, a font, any text, a start inside the text (3 is already its
    // end), a start of at least zero, and a length.
    batch->DrawSprite(t, {0, 0, 8, 8}, {0, 0}, kWhite, nullptr);
    batch->DrawText(S("abc"), nullptr, {0, 0}, kWhite, dcSpriteBatch::AlphaShader(), false);
    batch->DrawText(S(""), f, {0, 0}, kWhite, dcSpriteBatch::AlphaShader(), true);
    batch->DrawTextRange(S("abc"), 3, 2, f, {0, 0}, kWhite, dcSpriteBatch::AlphaShader(), false);
    batch->DrawTextRange(S("abc"), -1, 2, f, {0, 0}, kWhite, dcSpriteBatch::AlphaShader(), false);
    batch->DrawTextRange(S("abc"), 0, 0, f, {0, 0}, kWhite, dcSpriteBatch::AlphaShader(), false);
    EXPECT_EQ(batch->VertexRing().offset, 0);
    EXPECT_EQ(batch->IndexRing().offset, 0);
    EXPECT_EQ(video->stats.primitives, 0);

    // Only colour codes: the batch is locked, nothing is added or drawn.
    batch->DrawText(S("^1^2"), f, {0, 0}, kWhite, dcSpriteBatch::AlphaShader(), false);
    // Locking alone does not advance the ring. The offset moves with the quads written, so a batch
    // that stays empty leaves the space for the next one.
    EXPECT_EQ(batch->VertexRing().offset, 0);
    EXPECT_EQ(video->stats.primitives, 0);

    // No texture: the white one.
    batch->DrawSprite(nullptr, {0, 0, 1, 1}, {0, 0}, kWhite, dcSpriteBatch::AlphaShader());
    EXPECT_EQ(batch->FindVar(batch->TextureVar())->value.pointer, batch->GetWhiteTexture());
    // The count runs from the start of the test, so 2 also confirms that none of the earlier calls
    // drew a triangle.
    EXPECT_EQ(video->stats.primitives, 2);
}

// ------------------------------------------------------------------- text

TEST_F(SpriteBatchTest, TextColourCodesMultiplyTheCallersColour)
{
    Open();
    const dcFont* f = MakeCellFont();
    // Uneven channels, so that a product can be told from a replacement. 0.5 is cut to 0x7F and
    // 0.8 * 255 = 204 is 0xCC. Palette red keeps none of the caller's green, while palette white
    // gives back the caller's colour as it is.
    const dcColor caller{1.0f, 0.5f, 1.0f, 0.8f};
    const uint32_t red = 0xCCFF0000u;   // palette red x caller
    const uint32_t white = 0xCCFF7FFFu; // palette white x caller
    const uint32_t green = 0xCC007F00u;
    struct Case {
        const char* text;
        std::string drawn;
        std::vector<uint32_t> colours; // empty: all white
    };
    // A digit from 0 to 7 would select a colour; other characters after a caret disappear with it.
    // A doubled caret leaves one, drawn in the colour then in force, as the green one of the last
    // case shows.
    const Case cases[] = {
        {"^1Hello^7 world", "Hello world", {red, red, red, red, red, white, white, white, white, white, white}},
        {"100^^", "100^", {}},
        {"a^x", "a", {}},
        {"ab^", "ab^", {}},       // a caret at the end is drawn
        {"^9z", "z", {}},         // 8 and 9 are no colours: both hidden
        {"^2g^^", "g^", {green, green}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        batch->DrawText(S(c.text), f, {10, 20}, caller, dcSpriteBatch::AlphaShader(), false);
        const std::vector<Quad> q = Drawn(64, 128);
        EXPECT_EQ(Chars(q), c.drawn);
        for (size_t i = 0; i < q.size(); ++i) {
            EXPECT_EQ(q[i].colour, c.colours.empty() ? white : c.colours[i]) << i;
            // Counted by the glyphs drawn and not by the characters of the text, so hidden colour
            // codes must take up no width.
            EXPECT_NEAR(q[i].x0, 10.0f + 4.0f * static_cast<float>(i), kPx);
            EXPECT_NEAR(q[i].y0, 20.0f, kPx);
            EXPECT_NEAR(q[i].x1 - q[i].x0, 4.0f, kPx);
            EXPECT_NEAR(q[i].y1 - q[i].y0, 8.0f, kPx);
        }
    }
}

TEST_F(SpriteBatchTest, TextRangesEndAtTheRangeOrTheTerminatingZero)
{
    Open();
    const dcFont* f = MakeCellFont();
    struct Case {
        // A std::string rather than a C string, because one case has a zero byte in the middle.
        std::string text;
        int32_t start, length;
        std::string drawn;
        uint32_t firstColour;
    };
    // The first range covers "^1a": its code is obeyed and the b behind it is left out. In the
    // second, the digit lies outside the range, so the caret has nothing to introduce. A length of
    // 100 stops at the end of the text, and a zero byte stops the text even with length left.
    const Case cases[] = {
        {"xx^1ab", 2, 3, "a", 0xFFFF0000u},
        {"a^1", 0, 2, "a^", kOpaqueWhite}, // the caret ends the range: drawn
        {"abc", 1, 100, "bc", kOpaqueWhite},
        {std::string("ab\0cd", 5), 0, 5, "ab", kOpaqueWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        batch->DrawTextRange(S(c.text), c.start, c.length, f, {0, 0}, kWhite, dcSpriteBatch::AlphaShader(), false);
        const std::vector<Quad> q = Drawn(64, 128);
        EXPECT_EQ(Chars(q), c.drawn);
        // Stops the test before q[0] is read from an empty list.
        ASSERT_FALSE(q.empty());
        EXPECT_EQ(q[0].colour, c.firstColour);
    }
}

TEST_F(SpriteBatchTest, ShadowedTextFlushesTwoQuadsPerGlyphShadowFirst)
{
    Open();
    MakeCellFont();
    // A glyph rectangle off the texel grid: drawn truncated, advanced by its
    // full width.
    dcGlyphRect& b = font->glyphs[static_cast<uint8_t>('b')];
    // The cell of 'b' starts at (8, 48), so the rectangle becomes 8.6 to 11.9 across and 48.3 to
    // 55.7 down. Cut to whole texels it is drawn from 8 to 11 and 48 to 55, that is 3 x 7, but the
    // pen moves on by 11.9 - 8.6 = 3.3.
    b = {b.left + 0.6f, b.top + 0.3f, b.left + 3.9f, b.top + 7.7f};
    batch->DrawText(S("abc"), font.get(), {10, 20}, {1, 1, 1, 0.8f}, dcSpriteBatch::AlphaShader(), true);

    EXPECT_EQ(video->stats.drawCalls, 1);
    // Three glyphs, two quads each, two triangles per quad.
    EXPECT_EQ(video->stats.primitives, 12);
    const std::vector<Quad> q = Drawn(64, 128);
    ASSERT_EQ(q.size(), 6u);
    EXPECT_EQ(Chars(q), "aabbcc");
    // 'a' advances by its full 4 to 14, and 'b' by 3.3 to 17.3. The drawn width of 3 would have
    // put 'c' at 17.
    const float x[3] = {10.0f, 14.0f, 17.3f};
    const float w[3] = {4.0f, 3.0f, 4.0f};
    const float h[3] = {8.0f, 7.0f, 8.0f};
    for (int32_t g = 0; g < 3; ++g) {
        SCOPED_TRACE(g);
        // Shadow and glyph alternate, so glyph g has its shadow at 2g and itself at 2g + 1.
        const Quad& shadow = q[2 * g];
        const Quad& glyph = q[2 * g + 1];
        // 0.8 / 2 * 255 = 102, which is 0x66.
        EXPECT_EQ(shadow.colour, 0x66000000u); // black, half the caller's alpha
        EXPECT_EQ(glyph.colour, 0xCCFFFFFFu);
        EXPECT_NEAR(shadow.x0, x[g] + 5.0f, kPx);
        EXPECT_NEAR(shadow.y0, 22.0f, kPx);
        EXPECT_NEAR(glyph.x0, x[g], kPx);
        EXPECT_NEAR(glyph.y0, 20.0f, kPx);
        EXPECT_NEAR(glyph.x1 - glyph.x0, w[g], kPx);
        EXPECT_NEAR(glyph.y1 - glyph.y0, h[g], kPx);
        EXPECT_FLOAT_EQ(glyph.u0, shadow.u0);
        EXPECT_FLOAT_EQ(glyph.u0, std::trunc(font->Glyph(static_cast<uint8_t>("abc"[g])).left));
    }
}

TEST_F(SpriteBatchTest, AlignedTextIsPlacedFromTheScreenAnchor)
{
    Open();
    const dcFont* f = MakeCellFont();
    struct Case {
        int32_t textAnchor;
        int32_t screenAnchor;
        dcVector2 position;
        float x, y;
    };
    // The position counts from the anchored edge or centre: 800 - 180 = 620, 400 - 8 = 392, 300 -
    // 4 = 296, 600 - 10 = 590. An axis without a known bit counts from the left or top edge, like
    // the 5 in the last case.
    const Case cases[] = {
        {0x21, 0x21, {-180, 20}, 620, 20}, // 180 pixels left of the right edge
        {0x20, 0x20, {-180, 20}, 620, 20},
        {0x12, 0x20, {-180, 20}, 620, 20}, // the text anchor moves nothing
        {9, 9, {10, 30}, 10, 30},
        {9, 0x12, {-8, -4}, 392, 296},
        {9, 0x04, {5, -10}, 5, 590},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.textAnchor << " " << c.screenAnchor);
        batch->DrawTextAligned(S("12"), f, c.textAnchor, c.position, c.screenAnchor, kWhite,
                               dcSpriteBatch::AlphaShader(), true);
        const std::vector<Quad> q = Drawn(64, 128);
        ASSERT_EQ(q.size(), 4u);
        // The text is shadowed, so the quads run shadow, '1', shadow, '2'. Hence q[1] is the first
        // glyph and q[3] the second, one advance of 4 further on.
        EXPECT_NEAR(q[1].x0, c.x, kPx);
        EXPECT_NEAR(q[1].y0, c.y, kPx);
        EXPECT_NEAR(q[0].x0, c.x + 5.0f, kPx);
        EXPECT_NEAR(q[3].x0, c.x + 4.0f, kPx);
    }
    // The range form too.
    batch->DrawTextRangeAligned(S("x12"), 1, 2, f, 9, {-180, 20}, 0x20, kWhite, dcSpriteBatch::AlphaShader(), false);
    // Without a shadow there is one quad per glyph, so here q[0] is the glyph itself.
    const std::vector<Quad> q = Drawn(64, 128);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(Chars(q), "12");
    EXPECT_NEAR(q[0].x0, 620.0f, kPx);
}

TEST_F(SpriteBatchTest, TextLongerThanOneDrawGoesInSeveralDrawsWithinTheRings)
{
    Open();
    const dcFont* f = MakeCellFont();
    struct Case {
        std::string text;
        bool shadow;
        int32_t draws;
        int32_t quads;
    };
    // The index ring sets the limit: 65536 / 6 leaves 10922 whole quads, or 65532 indices, where
    // one more would need 65538. A shadow doubles the quads, so 5461 glyphs fill a draw. 30000
    // quads take two full draws and a third of 8156.
    const Case cases[] = {
        {std::string(10922, 'a'), false, 1, 10922},
        {std::string(10923, 'a'), false, 2, 10923},
        {std::string(5461, 'a'), true, 1, 10922},
        {std::string(5462, 'a'), true, 2, 10924},
        {std::string(30000, 'a'), false, 3, 30000},
        // The palette colour carries over into the next draw.
        {"^1" + std::string(10922, 'a') + "b", false, 2, 10923},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text.size() << (c.shadow ? " shadowed" : ""));
        // New spies for each case start with empty lock lists. The previous pair is freed here,
        // while the ring offsets carry over, so later cases begin in the middle of a ring.
        auto [vb, ib] = Spy();
        video->stats = {};
        batch->DrawText(S(c.text), f, {10, 20}, kWhite, dcSpriteBatch::AlphaShader(), c.shadow);
        EXPECT_EQ(video->stats.drawCalls, c.draws);
        EXPECT_EQ(video->stats.primitives, 2 * c.quads);
        ASSERT_EQ(vb->locks.size(), static_cast<size_t>(c.draws));
        for (size_t i = 0; i < vb->locks.size(); ++i) {
            // With both sums at most 65536, no draw writes past the end of its ring, wherever the
            // case began.
            EXPECT_LE(vb->locks[i].first + vb->locks[i].count, 65536);
            EXPECT_LE(ib->locks[i].first + ib->locks[i].count, 65536);
            EXPECT_LE(ib->locks[i].count, 6 * dcSpriteBatch::MaxQuads);
        }
        // The last glyph lands where one long draw would have put it.
        const std::vector<Quad> q = Drawn(64, 128);
        ASSERT_FALSE(q.empty());
        const int32_t glyphs = c.shadow ? c.quads / 2 : c.quads;
        // The tolerance is wider than kPx because the 30000th glyph lies at pixel 120006, near
        // clip x = 299. Neighbouring floats there are about 0.00003 apart, which is some 0.012
        // pixels after multiplying by 400.
        EXPECT_NEAR(q.back().x0, 10.0f + 4.0f * static_cast<float>(glyphs - 1), 0.05f);
        EXPECT_EQ(q.back().colour, c.text[0] == '^' ? 0xFFFF0000u : kOpaqueWhite);
        EXPECT_EQ(CellChar(q.back()), c.text.back());
    }
}

// ----------------------------------------------------------------- pixels

// What a pixel shows: 'R' red, 's' the shadow over the grey background,
// '.' the background, '?' anything else.
char Classify(uint32_t p)
{
    // Compares the three colour channels and leaves out alpha; a difference of 2 per channel
    // allows for blend rounding.
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2)
                return false;
        return true;
    };
    if (near(p, 0xFF0000))
        return 'R';
    // Black at half alpha over the background 0x80 leaves 0x40.
    if (near(p, 0x404040))
        return 's';
    if (near(p, 0x808080))
        return '.';
    return '?';
}

TEST_F(SpriteBatchTest, SpritesRectanglesAndShadowedTextOnScreen)
{
    // A small screen, so that the text's surroundings can be written out as a picture below.
    Open(64, 32);
    const dcFont* f = MakeCellFont();
    // A 4 x 4 texture with a different colour in every texel.
    std::vector<uint32_t> texels(16);
    // Red tells the column and green the row, in steps of 60 from 40: texel (3, 0) is 0xFFDC2820.
    // A swapped axis or a shift by one texel thus changes the colour.
    for (int32_t j = 0; j < 4; ++j)
        for (int32_t i = 0; i < 4; ++i)
            texels[j * 4 + i] = 0xFF000000u | (static_cast<uint32_t>(40 + 60 * i) << 16) |
                                (static_cast<uint32_t>(40 + 60 * j) << 8) | 0x20u;
    Texture* t = MakeTexture(4, 4, texels);
    // Point sampling, and positions a quarter pixel short of whole pixels:
    // every pixel centre then lies inside a quad or outside it, never on its
    // edge, and shows the texel a whole-pixel position gives it.
    for (Texture* sampled : {t, f->GetTexture()})
        sampled->minFilter = sampled->magFilter = osGpuValue::FilterPoint;
    // Pixel centres count at whole coordinates. The sprite at x = 2 thus runs from 1.75 to 5.75
    // and covers pixels 2 to 5. Pixel 2 lies 0.25 inside, which with the half texel added makes
    // 0.75, within texel 0; pixel 5 gets 3.75, within texel 3.
    constexpr float kShort = -0.25f;

    video->BeginScene();
    // 128 / 255 gives exactly 0x80 in each channel, which the comparisons with the background
    // below depend on.
    video->Clear(ClearFlags::Target, {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}, 1.0f, 0);
    batch->DrawSprite(t, {0, 0, 4, 4}, {2 + kShort, 3 + kShort}, kWhite, dcSpriteBatch::SolidShader());
    batch->DrawRect({10 + kShort, kShort, 20 + kShort, 8 + kShort}, {1, 1, 1, 0.5f}, dcSpriteBatch::AlphaShader());
    batch->DrawRect({22 + kShort, kShort, 26 + kShort, 4 + kShort}, {0.25f, 0, 0, 1}, dcSpriteBatch::AddShader());
    batch->DrawText(S("^1AB"), f, {30 + kShort, 10 + kShort}, kWhite, dcSpriteBatch::AlphaShader(), true);
    video->EndScene();
    const std::vector<uint32_t> shot = scene->Shot();
    auto at = [&](int x, int y) { return shot[static_cast<size_t>(y) * 64 + x] & 0x00FFFFFFu; };

    // Texels one per pixel, none outside.
    for (int32_t j = 0; j < 4; ++j)
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(at(2 + i, 3 + j), texels[j * 4 + i] & 0x00FFFFFFu) << i << "," << j;
    // One pixel beyond each of the four sides: left, right, above and below.
    EXPECT_EQ(at(1, 3), 0x808080u);
    EXPECT_EQ(at(6, 3), 0x808080u);
    EXPECT_EQ(at(2, 2), 0x808080u);
    EXPECT_EQ(at(2, 7), 0x808080u);

    // Half-transparent white over grey, and red added to grey.
    EXPECT_NEAR(static_cast<int>(at(15, 4) & 0xFF), 0xBF, 2);
    // Adding 0.25 of full red puts about 0x3F on top of the 0x80, while blue has to stay at the
    // background's value.
    EXPECT_NEAR(static_cast<int>((at(23, 2) >> 16) & 0xFF), 0x80 + 0x3F, 2);
    EXPECT_NEAR(static_cast<int>(at(23, 2) & 0xFF), 0x80, 2);
    EXPECT_EQ(at(15, 8), 0x808080u);

    // Glyphs are three opaque columns of a four-wide cell: "A" at x 30, "B"
    // at 34, each with its shadow 5 right and 2 down drawn before it.
    std::string picture;
    // Seventeen columns from x = 28 and fourteen rows from y = 8, which leaves a margin of
    // background all round the text and its shadows.
    for (int y = 8; y < 22; ++y) {
        for (int x = 28; x < 45; ++x)
            picture += Classify(at(x, y));
        picture += '\n';
    }
    // The shadow of "A" covers columns 35 to 37, but "B" is drawn later over 35 and 36, so a
    // single 's' remains beside it. Below row 17 the glyphs end and the full shadows show for two
    // more rows.
    EXPECT_EQ(picture, ".................\n"
                       ".................\n"
                       "..RRR.RRR........\n"
                       "..RRR.RRR........\n"
                       "..RRR.RRRs.sss...\n"
                       "..RRR.RRRs.sss...\n"
                       "..RRR.RRRs.sss...\n"
                       "..RRR.RRRs.sss...\n"
                       "..RRR.RRRs.sss...\n"
                       "..RRR.RRRs.sss...\n"
                       ".......sss.sss...\n"
                       ".......sss.sss...\n"
                       ".................\n"
                       ".................\n");
}

// Sprites queued one after another with textures that draw alike (one
// handle, or another handle on its image with the same sampler) and one
// shader go out in one draw, before the batcher's next draw of another
// kind; a handle with other sampler settings starts a new run. The picture
// is that of the sprites drawn one by one.
TEST_F(SpriteBatchTest, QueuedSpritesDrawingAlikeJoinIntoOneDrawBeforeTheNextOtherDraw)
{
    Open(64, 32);
    std::vector<uint32_t> texels(16);
    // A different green for each texel, so that a joined quad with wrong texture coordinates would
    // change the picture.
    for (int32_t i = 0; i < 16; ++i)
        texels[static_cast<size_t>(i)] = 0xFF000000u | static_cast<uint32_t>(30 + 13 * i) << 8 | 0x40u;
    Texture* t = MakeTexture(4, 4, texels);
    t->minFilter = t->magFilter = osGpuValue::FilterPoint;
    // A second handle on the same image. Its filters are set to match those of `t`, as the sampler
    // settings count when textures are compared.
    textures.emplace_back(t->NewInstance());
    Texture* sameImage = textures.back().get();
    sameImage->minFilter = sameImage->magFilter = osGpuValue::FilterPoint;
    textures.emplace_back(t->NewInstance());
    // Keeps the filters it was created with; they differ from the point filters of `t`, as the
    // check below confirms.
    Texture* otherSampler = textures.back().get();
    Texture* red = MakeTexture(2, 2, std::vector<uint32_t>(4, 0xFFFF0000u));
    // The expected number of draws rests on these three relations, so the test stops here if one
    // does not hold.
    ASSERT_TRUE(Texture::DrawAlike(t, sameImage));
    ASSERT_FALSE(Texture::DrawAlike(t, otherSampler));
    ASSERT_FALSE(Texture::DrawAlike(t, red));

    Shader* alpha = dcSpriteBatch::AlphaShader();
    const Texture* sprites[4] = {t, sameImage, t, otherSampler};
    // Draws the same picture either directly or through the queue and returns the pixels with the
    // number of draws.
    auto frame = [&](bool queued) {
        video->BeginScene();
        video->Clear(ClearFlags::Target, {0.5f, 0.5f, 0.5f, 1.0f}, 1.0f, 0);
        for (int32_t i = 0; i < 4; ++i) {
            Texture* texture = const_cast<Texture*>(sprites[i]);
            // The sprites start at x = 2, 9, 16 and 23 and are 4 wide, so they do not overlap and
            // the rectangle from 14 to 30 crosses just the last two.
            const dcVector2 at = {2.0f + 7.0f * static_cast<float>(i), 3.0f};
            if (queued)
                batch->QueueSpriteAligned(texture, {0, 0, 4, 4}, dcSpriteAnchor::None, at, dcSpriteAnchor::None,
                                          kWhite, alpha);
            else
                batch->DrawSpriteAligned(texture, {0, 0, 4, 4}, dcSpriteAnchor::None, at, dcSpriteAnchor::None,
                                         kWhite, alpha);
        }
        // Over the last two sprites: it must come after them.
        batch->DrawRect({14, 4, 30, 6}, {1.0f, 1.0f, 1.0f, 0.5f}, alpha);
        if (queued) {
            batch->QueueSpriteAligned(red, {0, 0, 2, 2}, dcSpriteAnchor::None, {40, 10}, dcSpriteAnchor::None, kWhite,
                                      alpha);
            // Just the red sprite: the four queued earlier went out when the rectangle was drawn.
            EXPECT_EQ(batch->QueuedSprites(), 1);
            // No other draw follows the red sprite to push it out, so the queue is emptied by hand
            // before the scene ends.
            batch->DrawQueued();
            EXPECT_EQ(batch->QueuedSprites(), 0);
        } else {
            batch->DrawSpriteAligned(red, {0, 0, 2, 2}, dcSpriteAnchor::None, {40, 10}, dcSpriteAnchor::None, kWhite,
                                     alpha);
        }
        video->EndScene();
        return std::make_pair(scene->Shot(), video->stats.drawCalls);
    };
    const auto [oneByOne, oneByOneCalls] = frame(false);
    const auto [joined, joinedCalls] = frame(true);
    // Four sprites, the rectangle and the red sprite. The count begins anew with each frame, or
    // the second frame would report 10 and not 4.
    EXPECT_EQ(oneByOneCalls, 6);
    EXPECT_EQ(joinedCalls, 4) << "three sprites in one run, the other sampler's alone, the rectangle, the red one";
    EXPECT_EQ(joined, oneByOne);
    // Equal pictures could both be empty; a red pixel shows that the last queued sprite did reach
    // the screen.
    EXPECT_EQ(joined[static_cast<size_t>(10 * 64 + 40)] & 0x00FFFFFFu, 0xFF0000u);
}

TEST_F(SpriteBatchTest, RasterisedFontDrawsInsideItsMeasuredBox)
{
    Open(128, 48);
    font.reset(dcCreateFontOn(video, dcGlyphsAll, S("Arial"), 14, false, 0.0f));
    ASSERT_NE(font->GetTexture(), nullptr);
    const dcString text = S("^2Hi");
    // Measured on the very string that is drawn, colour code included.
    const float width = font->GetTextWidth(text);
    // The box of 'H' serves as the height of the whole text, so the pixels of 'i' have to stay
    // within it too.
    const float height = font->Glyph('H').bottom - font->Glyph('H').top;
    ASSERT_GT(width, 4.0f);

    video->BeginScene();
    video->Clear(ClearFlags::Target, {0, 0, 0, 1}, 1.0f, 0);
    batch->DrawText(text, font.get(), {20, 10}, kWhite, dcSpriteBatch::AlphaShader(), false);
    video->EndScene();
    const std::vector<uint32_t> shot = scene->Shot();

    int32_t green = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 128; ++x) {
            const uint32_t p = shot[static_cast<size_t>(y) * 128 + x] & 0x00FFFFFFu;
            if (p == 0)
                continue;
            // Palette green times white has no red or blue, and soft glyph edges over black merely
            // darken the green.
            EXPECT_EQ(p & 0x00FF00FFu, 0u) << x << "," << y; // green only
            EXPECT_GE(x, 20);
            // The width may be fractional; rounding up admits the pixel that is partly covered at
            // the right edge.
            EXPECT_LT(x, 20 + static_cast<int>(std::ceil(width)));
            EXPECT_GE(y, 10);
            EXPECT_LT(y, 10 + static_cast<int>(height));
            // Adds one for each strongly lit pixel; faint edge pixels are checked for position but
            // not counted.
            green += ((p >> 8) & 0xFF) > 200;
        }
    }
    // Without a minimum, a blank screen would pass all the checks in the loop.
    EXPECT_GT(green, 20);
}

} // namespace
