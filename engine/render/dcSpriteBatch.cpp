/*
 * Turns sprites, rectangles and text into indexed quads through one path: Begin picks texture and
 * shader, reads the viewport and locks both rings; AddQuad writes into the locked runs; Flush
 * unlocks, advances the rings and draws. Sizes that the anchor and coordinate maths use are set by
 * Begin, so nothing may be placed before it succeeds. Queued sprites are the exception: they are
 * placed without a lock and replayed through the same path by DrawQueued, which Begin runs first.
 * The sprite shaders live in one file-level set that batchers share by a user count and a
 * generation number.
 */
#include "engine/render/dcSpriteBatch.h"

#include "engine/render/D3D9Video.h"
#include "engine/render/IBuffer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/VBuffer.h"
#include "engine/render/VertexFormat.h"
#include "engine/render/Video.h"
#include "engine/render/dcFont.h"

#include <algorithm>
#include <cmath>

namespace {

// Position (two floats), colour (packed ARGB), texture coordinate 0 (two
// floats).
const VertexElement kSpriteElements[3] = {
    {0, 0, 1, 0, 0, 0},
    {0, 8, 4, 0, 10, 0},
    {0, 12, 1, 0, 5, 0},
};

// The order is fixed by SolidShader, AlphaShader and AddShader, which return entries 0, 1 and 2.
const char* const kSharedNames[3] = {"dcSprite_Solid.DCS", "dcSprite_Alpha.DCS", "dcSprite_Add.DCS"};

// The three program-wide sprite shaders. A set is made by the first batcher
// on a device and deleted with the last one. Handles the device listed are
// the device's to delete when it goes first (the engine never deletes its
// batcher), so a set whose listed handles left the device's list is stale:
// the next batcher abandons it and makes a new one.
struct SharedSpriteShaders {
    Video* video = nullptr;
    Shader* shaders[3] = {};
    // Whether the device's list held the shader right after loading. Only such shaders can show
    // that a set is stale by being absent later.
    bool listed[3] = {};
    int32_t users = 0;
    // Grows with each new set. A batcher from an abandoned set, say generation 1 while the current
    // one is 2, then neither lowers the new set's user count nor deletes its shaders.
    uint32_t generation = 0;
};

SharedSpriteShaders g_shared;

// A set can be joined only while it has users, belongs to this device and each shader once listed
// is still listed. For a device that is not a D3D9Video there is no list to consult, so the first
// two tests decide alone.
bool SharedSetUsable(Video* video)
{
    if (g_shared.users <= 0 || g_shared.video != video)
        return false;
    auto* d3d = dynamic_cast<D3D9Video*>(video);
    for (int32_t i = 0; i < 3; ++i)
        if (d3d && g_shared.listed[i] && d3d->shaders.IndexOf(g_shared.shaders[i]) < 0)
            return false;
    return true;
}

bool IsSharedShader(const Shader* shader)
{
    // The null test matters because entries are null before loading or after a failed load, and a
    // null shader would match them.
    return shader && (shader == g_shared.shaders[0] || shader == g_shared.shaders[1] || shader == g_shared.shaders[2]);
}

// The text palette of "^0".."^7".
const dcColor kPalette[8] = {
    {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f},
    {0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f},
};

float PositiveOr(float value, float fallback)
{
    // A NaN also gives the fallback, as its comparison is false. Begin relies on this to keep
    // AddQuad's divisors positive.
    return value > 0.0f ? value : fallback;
}

} // namespace

// ------------------------------------------------------------ construction

dcSpriteBatch::dcSpriteBatch(Video* video) : m_video(video)
{
    // Without a device nothing is created and no use of the shared set is counted; Begin then
    // refuses each draw.
    if (video) {
        m_vertexRing = video->CreateDynamicVBuffer(static_cast<int32_t>(sizeof(dcSpriteVertex)), RingVertices, true);
        m_indexRing = video->CreateDynamicIBuffer(RingIndices, RingVertices, true);
        m_format = video->CreateVertexFormat(kSpriteElements, 3);

        TextureDesc desc;
        desc.format = TextureFormat::R8G8B8;
        desc.width = desc.height = 1;
        desc.thirdSize = desc.surfaceHeight = 1;
        desc.levels = 1;
        // One white texel is the fallback wherever a texture is null or resolves to null, so
        // untextured quads need no separate vertex format or draw path.
        m_white = video->CreateTexture(desc);
        if (m_white) {
            uint32_t pixel = 0xFFFFFFFFu;
            m_white->Upload({0, 0, 1, 1}, 0, {&pixel, 4}, TextureFormat::A8R8G8B8);
        }

        // Must run before the user count is raised: a replaced set starts at zero users, and this
        // batcher becomes its first.
        if (!SharedSetUsable(video)) {
            // A stale set is abandoned, never deleted: its device may be gone.
            g_shared = SharedSpriteShaders{video, {}, {}, 0, g_shared.generation + 1};
            auto* d3d = dynamic_cast<D3D9Video*>(video);
            for (int32_t i = 0; i < 3; ++i) {
                Shader* s = video->LoadShader(dcString::FromChars(kSharedNames[i]));
                g_shared.shaders[i] = s;
                g_shared.listed[i] = s && d3d && d3d->shaders.IndexOf(s) >= 0;
                if (s)
                    s->SetParent(this);
            }
        }
        // Counted even if a shader failed to load, so the destructor's decrement always has its
        // match.
        ++g_shared.users;
        m_sharedGeneration = g_shared.generation;
    }
    m_worldVar = AddVar(dcString::FromChars("World"), 3, 0);
    m_texVar = AddVar(dcString::FromChars("Tex0"), 3, 0);
}

// Touches the shared set only if it is still the generation this batcher joined. The last user
// deletes the shaders; an earlier one only takes itself out as their parent, so that they don't
// point to a deleted batcher. Sprites still queued are dropped, not drawn.
dcSpriteBatch::~dcSpriteBatch()
{
    if (m_video && m_sharedGeneration == g_shared.generation && g_shared.users > 0) {
        if (--g_shared.users == 0) {
            auto* d3d = dynamic_cast<D3D9Video*>(m_video);
            for (Shader*& s : g_shared.shaders) {
                if (!s)
                    continue;
                const int32_t listed = d3d ? d3d->shaders.IndexOf(s) : -1;
                // Taken off the device's list before deletion, so the device is not left holding a
                // pointer to a deleted shader.
                if (listed >= 0)
                    d3d->shaders.RemoveAt(listed);
                delete s;
                s = nullptr;
            }
            // The generation stays as it is, so the next set still gets a number of its own.
            g_shared.video = nullptr;
        } else {
            // The next batcher that draws with them becomes their parent.
            for (Shader* s : g_shared.shaders)
                if (s && s->GetParent() == this)
                    s->SetParent(nullptr);
        }
    }
    delete m_white;
    delete m_format;
    delete m_vertexRing.buffer;
    delete m_indexRing.buffer;
}

// Null again once the last user has deleted the set, and null if the load failed; Begin turns down
// a null shader.
Shader* dcSpriteBatch::SolidShader()
{
    return g_shared.shaders[0];
}

Shader* dcSpriteBatch::AlphaShader()
{
    return g_shared.shaders[1];
}

Shader* dcSpriteBatch::AddShader()
{
    return g_shared.shaders[2];
}

// ----------------------------------------------------------------- batches

bool dcSpriteBatch::Begin(int32_t quads, Texture* texture, Shader* shader)
{
    // What was queued goes first: the order of the batcher's draws stands.
    if (!m_drawingQueue)
        DrawQueued();
    // The queue has gone out by now, even if this draw is refused. MaxQuads is 65536 / 6 = 10922,
    // which needs 43688 vertices, so the index ring is the one that sets the limit.
    if (!m_video || !shader || quads <= 0 || quads > MaxQuads)
        return false;
    Texture* resolved = texture ? texture->Resolve() : nullptr;
    m_texture = resolved ? resolved : m_white;
    if (!m_texture)
        return false;
    m_shader = shader;
    // The surface size divides texel coordinates in AddQuad; centring uses the image size instead,
    // and the two may differ.
    m_surfaceWidth = PositiveOr(m_texture->SurfaceWidth(), 1.0f);
    m_surfaceHeight = PositiveOr(m_texture->SurfaceHeight(), 1.0f);
    m_halfWidth = (m_video->viewport.maxX - m_video->viewport.minX) / 2.0f;
    m_halfHeight = (m_video->viewport.maxY - m_video->viewport.minY) / 2.0f;
    // An empty viewport shows nothing (and would divide by zero).
    if (!(m_halfWidth > 0.0f) || !(m_halfHeight > 0.0f))
        return false;

    // Both locks must be held or neither. If the vertex lock fails, the index run is released
    // here, because callers skip Flush when Begin returns false.
    if (!m_indexRing.Lock(6 * quads))
        return false;
    void* vertices = m_vertexRing.Lock(4 * quads);
    if (!vertices) {
        m_indexRing.Unlock();
        return false;
    }
    m_indexBuffer = m_indexRing.buffer;
    m_vertices = static_cast<dcSpriteVertex*>(vertices);
    m_quads = 0;
    // Set only once both locks are held and zeroed by Flush, so outside a batch AddQuad finds no
    // room and writes nothing.
    m_reserved = quads;
    // With more than one batcher alive the shared shaders read from the one
    // drawing.
    if (IsSharedShader(shader) && shader->GetParent() != this)
        shader->SetParent(this);
    return true;
}

// Ends a batch that Begin opened, and has to run even if no quad was added, since the rings are
// still locked.
void dcSpriteBatch::Flush()
{
    const int32_t n = m_quads;
    // The locks in Begin made the locked runs the buffers' bases.
    m_indexRing.Unlock();
    m_vertexRing.Unlock();
    // Advances by the quads written, not by those reserved. Text that reserved 40 and used 30
    // moves on 180 indices and 120 vertices, and the rest can be used by the next batch.
    m_indexRing.Advance(6 * n);
    m_vertexRing.Advance(4 * n);
    m_indexBuffer = nullptr;
    m_vertices = nullptr;
    m_quads = 0;
    m_reserved = 0;
    if (n == 0)
        return;

    SetTexture(m_texVar, m_texture);
    // The matrix stays identity: AddQuad has already put the vertices in clip space.
    SetMatrix(m_worldVar, &m_world);
    m_video->SetStreamSource(0, m_vertexRing.buffer);
    m_video->SetIndices(m_indexRing.buffer);
    m_video->SetVertexFormat(m_format);
    m_video->SetShader(m_shader, 0);
    // Both ranges start at 0 because each batch numbers its vertices from 0 within its own run.
    // Three quads draw 18 indices over 12 vertices.
    m_video->DrawIndexed({0, 6 * n}, {0, 4 * n}, PrimitiveType::TriangleList);
}

void dcSpriteBatch::AddQuad(const dcVector2 (&corners)[4], const dcRect* source, uint32_t argb)
{
    // Quads beyond the reservation are dropped, which keeps writes inside the locked runs.
    if (m_quads >= m_reserved)
        return;
    const int32_t q = m_quads++;
    // Two triangles sharing the diagonal from top-left to bottom-right, both clockwise on screen
    // for an unmirrored quad. Quad 2 gets indices 8, 10, 9, 8, 11, 10.
    static constexpr int32_t kOrder[6] = {0, 2, 1, 0, 3, 2};
    for (int32_t k = 0; k < 6; ++k)
        *m_indexBuffer->Element(6 * q + k) = 4 * q + kOrder[k];

    dcSpriteVertex* v = m_vertices + 4 * q;
    for (int32_t i = 0; i < 4; ++i) {
        // Pixels to clip space, with y flipped because pixels count downwards. In a 1280 x 720
        // viewport the halves are 640 and 360, so (320, 180) becomes (-0.5, 0.5).
        v[i].x = corners[i].x / m_halfWidth - 1.0f;
        v[i].y = 1.0f - corners[i].y / m_halfHeight;
        v[i].colour = argb;
        // Untextured quads sample the white texture's one texel.
        v[i].u = 0.5f;
        v[i].v = 0.5f;
    }
    if (source) {
        // Texel (a, b) is addressed at its centre.
        const float u0 = (source->minX + 0.5f) / m_surfaceWidth;
        // The far edge gets the same half texel as the near one, so the span stays the source
        // width: 0 to 64 on a 256 surface runs from 0.5/256 to 64.5/256. Direct3D 9 has pixel
        // centres at whole coordinates, so an unscaled sprite at a whole position samples texel
        // centres.
        const float u1 = (source->maxX + 0.5f) / m_surfaceWidth;
        const float v0 = (source->minY + 0.5f) / m_surfaceHeight;
        const float v1 = (source->maxY + 0.5f) / m_surfaceHeight;
        v[0].u = u0;
        v[0].v = v0;
        v[1].u = u0;
        v[1].v = v1;
        v[2].u = u1;
        v[2].v = v1;
        v[3].u = u1;
        v[3].v = v0;
    }
}

void dcSpriteBatch::AddSprite(const dcRect& source, const dcVector2& topLeft, uint32_t argb)
{
    const float w = source.maxX - source.minX;
    const float h = source.maxY - source.minY;
    const dcVector2 corners[4] = {
        topLeft,
        {topLeft.x, topLeft.y + h},
        {topLeft.x + w, topLeft.y + h},
        {topLeft.x + w, topLeft.y},
    };
    AddQuad(corners, &source, argb);
}

// Uses the half sizes of the current batch, so call it only after Begin succeeds. With Right in a
// viewport 1280 wide, x = -10 becomes 1270.
dcVector2 dcSpriteBatch::ToScreen(const dcVector2& position, int32_t screenAnchor) const
{
    dcVector2 p = position;
    if (screenAnchor & dcSpriteAnchor::CentreY)
        p.y += m_halfHeight;
    else if (screenAnchor & dcSpriteAnchor::Bottom)
        p.y += 2.0f * m_halfHeight;
    if (screenAnchor & dcSpriteAnchor::CentreX)
        p.x += m_halfWidth;
    else if (screenAnchor & dcSpriteAnchor::Right)
        p.x += 2.0f * m_halfWidth;
    return p;
}

// ------------------------------------------------------------------ sprites

void dcSpriteBatch::DrawSprite(Texture* texture, const dcRect& source, const dcVector2& position,
                               const dcColor& colour, Shader* shader)
{
    if (!Begin(1, texture, shader))
        return;
    AddSprite(source, position, Video::ColorToARGB(colour));
    Flush();
}

void dcSpriteBatch::DrawSpriteStretched(Texture* texture, const dcRect& source, const dcRect& destination,
                                        const dcColor& colour, Shader* shader)
{
    if (!Begin(1, texture, shader))
        return;
    const dcVector2 corners[4] = {
        {destination.minX, destination.minY},
        {destination.minX, destination.maxY},
        {destination.maxX, destination.maxY},
        {destination.maxX, destination.minY},
    };
    AddQuad(corners, &source, Video::ColorToARGB(colour));
    Flush();
}

void dcSpriteBatch::DrawRect(const dcRect& rect, const dcColor& colour, Shader* shader)
{
    DrawRectAligned(rect, 0, colour, shader);
}

void dcSpriteBatch::DrawSpriteAligned(Texture* texture, const dcRect& source, int32_t spriteAnchor,
                                      const dcVector2& position, int32_t screenAnchor, const dcColor& colour,
                                      Shader* shader)
{
    if (!Begin(1, texture, shader))
        return;
    // Centring uses the image's size, edge anchoring the source rectangle's.
    dcVector2 p = position;
    // Measured on the texture Begin resolved, so a null texture is centred by the white texture's
    // size.
    if (spriteAnchor & dcSpriteAnchor::CentreY)
        p.y -= m_texture->ImageHeight() / 2.0f;
    else if (spriteAnchor & dcSpriteAnchor::Bottom)
        p.y -= source.maxY - source.minY;
    if (spriteAnchor & dcSpriteAnchor::CentreX)
        p.x -= m_texture->ImageWidth() / 2.0f;
    else if (spriteAnchor & dcSpriteAnchor::Right)
        p.x -= source.maxX - source.minX;
    AddSprite(source, ToScreen(p, screenAnchor), Video::ColorToARGB(colour));
    Flush();
}

// Repeats the placement of DrawSpriteAligned with local values, because no batch is open and the
// members may describe another draw. Only pixel corners, source and colour are stored; texture
// coordinates are worked out when the run is drawn.
void dcSpriteBatch::QueueSpriteAligned(Texture* texture, const dcRect& source, int32_t spriteAnchor,
                                       const dcVector2& position, int32_t screenAnchor, const dcColor& colour,
                                       Shader* shader)
{
    Texture* resolved = texture ? texture->Resolve() : nullptr;
    if (!resolved)
        resolved = m_white;
    const float halfWidth = (m_video ? m_video->viewport.maxX - m_video->viewport.minX : 0.0f) / 2.0f;
    const float halfHeight = (m_video ? m_video->viewport.maxY - m_video->viewport.minY : 0.0f) / 2.0f;
    if (!m_video || !shader || !resolved || !(halfWidth > 0.0f) || !(halfHeight > 0.0f))
        return;
    // One draw has one texture, one shader and one pair of half sizes, so a difference in any ends
    // the run. The size limit matters too: Begin would refuse a longer run as a whole.
    if (!m_queue.empty() && (shader != m_queuedShader || !Texture::DrawAlike(resolved, m_queuedTexture) ||
                             halfWidth != m_queuedHalfWidth || halfHeight != m_queuedHalfHeight ||
                             static_cast<int32_t>(m_queue.size()) == MaxQuads))
        DrawQueued();
    if (m_queue.empty()) {
        // The first sprite's texture and shader serve the whole run, its surface size included.
        // They are kept as plain pointers and must outlive the run.
        m_queuedTexture = resolved;
        m_queuedShader = shader;
        m_queuedHalfWidth = halfWidth;
        m_queuedHalfHeight = halfHeight;
    }
    // As DrawSpriteAligned places it.
    dcVector2 p = position;
    if (spriteAnchor & dcSpriteAnchor::CentreY)
        p.y -= resolved->ImageHeight() / 2.0f;
    else if (spriteAnchor & dcSpriteAnchor::Bottom)
        p.y -= source.maxY - source.minY;
    if (spriteAnchor & dcSpriteAnchor::CentreX)
        p.x -= resolved->ImageWidth() / 2.0f;
    else if (spriteAnchor & dcSpriteAnchor::Right)
        p.x -= source.maxX - source.minX;
    if (screenAnchor & dcSpriteAnchor::CentreY)
        p.y += halfHeight;
    else if (screenAnchor & dcSpriteAnchor::Bottom)
        p.y += 2.0f * halfHeight;
    if (screenAnchor & dcSpriteAnchor::CentreX)
        p.x += halfWidth;
    else if (screenAnchor & dcSpriteAnchor::Right)
        p.x += 2.0f * halfWidth;
    const float w = source.maxX - source.minX;
    const float h = source.maxY - source.minY;
    m_queue.push_back({{p, {p.x, p.y + h}, {p.x + w, p.y + h}, {p.x + w, p.y}}, source, Video::ColorToARGB(colour)});
}

void dcSpriteBatch::DrawQueued()
{
    if (m_queue.empty() || m_drawingQueue)
        return;
    // Stops Begin from calling back into this method while the queue is being replayed.
    m_drawingQueue = true;
    const int32_t n = static_cast<int32_t>(m_queue.size());
    if (Begin(n, m_queuedTexture, m_queuedShader)) {
        // Begin has just read the viewport of this moment; the sprites were placed for the one at
        // queueing time, so its half sizes are put back before any corner is converted.
        m_halfWidth = m_queuedHalfWidth;
        m_halfHeight = m_queuedHalfHeight;
        for (const Queued& q : m_queue)
            AddQuad(q.corners, &q.source, q.argb);
        Flush();
    }
    // Cleared even if Begin failed: the sprites are lost rather than tried again in a later draw.
    m_queue.clear();
    m_drawingQueue = false;
}

void dcSpriteBatch::DrawRectAligned(const dcRect& rect, int32_t screenAnchor, const dcColor& colour, Shader* shader)
{
    if (!Begin(1, m_white, shader))
        return;
    // Both corners get the same shift, so anchoring moves the rectangle without resizing it.
    const dcVector2 a = ToScreen({rect.minX, rect.minY}, screenAnchor);
    const dcVector2 b = ToScreen({rect.maxX, rect.maxY}, screenAnchor);
    const dcVector2 corners[4] = {a, {a.x, b.y}, b, {b.x, a.y}};
    AddQuad(corners, nullptr, Video::ColorToARGB(colour));
    Flush();
}

void dcSpriteBatch::DrawSpriteRotated(Texture* texture, const dcRect& source, int32_t spriteAnchor,
                                      const dcVector2& position, const dcMatrix2& matrix, int32_t screenAnchor,
                                      const dcColor& colour, Shader* shader)
{
    if (!Begin(1, texture, shader))
        return;
    // The quad takes its size from the image, not from the source rectangle, which only selects
    // the texels shown.
    const float iw = m_texture->ImageWidth();
    const float ih = m_texture->ImageHeight();
    dcVector2 p = position;
    if (spriteAnchor & dcSpriteAnchor::CentreY)
        p.y -= ih / 2.0f;
    else if (spriteAnchor & dcSpriteAnchor::Bottom)
        p.y -= ih;
    if (spriteAnchor & dcSpriteAnchor::CentreX)
        p.x -= iw / 2.0f;
    else if (spriteAnchor & dcSpriteAnchor::Right)
        p.x -= iw;
    p = ToScreen(p, screenAnchor);

    // Offsets from the image's centre, so p is where that centre lands. With an identity matrix, a
    // 64 x 32 image and p = (100, 100), the corners run from (68, 84) to (132, 116).
    const dcVector2 around[4] = {
        {-iw / 2.0f, -ih / 2.0f},
        {-iw / 2.0f, ih / 2.0f},
        {iw / 2.0f, ih / 2.0f},
        {iw / 2.0f, -ih / 2.0f},
    };
    dcVector2 corners[4];
    for (int32_t i = 0; i < 4; ++i) {
        const dcVector2 turned = dcMatrix2::Transform(around[i], matrix);
        corners[i] = {p.x + turned.x, p.y + turned.y};
    }
    AddQuad(corners, &source, Video::ColorToARGB(colour));
    Flush();
}

// --------------------------------------------------------------------- text

void dcSpriteBatch::DrawText(const dcString& text, const dcFont* font, const dcVector2& position,
                             const dcColor& colour, Shader* shader, bool shadow)
{
    DrawTextRun(text, 0, text.Length(), font, position, 0, colour, shader, shadow);
}

void dcSpriteBatch::DrawTextRange(const dcString& text, int32_t start, int32_t length, const dcFont* font,
                                  const dcVector2& position, const dcColor& colour, Shader* shader, bool shadow)
{
    DrawTextRun(text, start, length, font, position, 0, colour, shader, shadow);
}

void dcSpriteBatch::DrawTextAligned(const dcString& text, const dcFont* font, int32_t textAnchor,
                                    const dcVector2& position, int32_t screenAnchor, const dcColor& colour,
                                    Shader* shader, bool shadow)
{
    (void)textAnchor;
    DrawTextRun(text, 0, text.Length(), font, position, screenAnchor, colour, shader, shadow);
}

void dcSpriteBatch::DrawTextRangeAligned(const dcString& text, int32_t start, int32_t length, const dcFont* font,
                                         int32_t textAnchor, const dcVector2& position, int32_t screenAnchor,
                                         const dcColor& colour, Shader* shader, bool shadow)
{
    (void)textAnchor;
    DrawTextRun(text, start, length, font, position, screenAnchor, colour, shader, shadow);
}

// Walks the bytes once, with x as the pen; y never changes, so the run stays on one line. Colour
// and pen are kept outside the batch and carry over when a long text is split into several draws.
void dcSpriteBatch::DrawTextRun(const dcString& text, int32_t start, int32_t length, const dcFont* font,
                                const dcVector2& position, int32_t screenAnchor, const dcColor& colour,
                                Shader* shader, bool shadow)
{
    // The length is later clipped against what remains after start, which avoids an overflow in
    // start + length. With 10 characters, start 7 and length 100, end is 10.
    const int32_t textLength = text.Length();
    if (!font || length <= 0 || start < 0 || start >= textLength)
        return;
    // A range past the string's end stops at its terminating zero.
    const int32_t end = start + std::min(length, textLength - start);
    const char* s = text.c_str();

    // A text longer than one draw holds goes out in several draws, each
    // with room for as many glyphs as are left.
    const int32_t perGlyph = shadow ? 2 : 1;
    // With a shadow each glyph takes two quads, so one draw holds 5461 glyphs instead of 10922.
    const int32_t glyphsPerDraw = MaxQuads / perGlyph;
    // Reserves for each byte left, colour codes included. That may be more than needed, but never
    // less.
    auto beginFor = [&](int32_t from) {
        return Begin(std::min(end - from, glyphsPerDraw) * perGlyph, font->GetTexture(), shader);
    };
    if (!beginFor(start))
        return;

    const dcVector2 origin = ToScreen(position, screenAnchor);
    // Derived once from the base colour's alpha, so colour codes leave the shadow black.
    const uint32_t shadowColour = Video::ColorToARGB({0.0f, 0.0f, 0.0f, colour.a * 0.5f});
    uint32_t glyphColour = Video::ColorToARGB(colour);
    float x = origin.x;
    for (int32_t i = start; i < end; ++i) {
        // Unsigned, so bytes from 128 up don't turn into negative glyph numbers.
        auto c = static_cast<uint8_t>(s[i]);
        if (c == 0)
            break;
        // A caret consumes the byte after it; one at the very end of the range has none and is
        // drawn as a glyph. In "^1A^^B" the A takes palette colour 1, then a caret and a B follow
        // in the same colour.
        if (c == '^' && i + 1 < end) {
            const auto next = static_cast<uint8_t>(s[++i]);
            if (next >= '0' && next <= '7') {
                // Multiplies the base colour rather than the current one, so codes don't build up
                // and "^7", being white, brings the base colour back.
                glyphColour = Video::ColorToARGB(dcColor::Modulate(kPalette[next - '0'], colour));
                continue;
            }
            if (next != '^')
                continue;
        }
        // Asks for room for glyph and shadow together, so the pair is never split between two
        // draws.
        if (m_quads + perGlyph > m_reserved) {
            Flush();
            if (!beginFor(i))
                return;
        }
        const dcGlyphRect& g = font->Glyph(c);
        // Whole texels are drawn, but the pen below moves by the untruncated width. A glyph from
        // 10.5 to 18.75 draws 8 texels and advances 8.25.
        const dcRect source{std::trunc(g.left), std::trunc(g.top), std::trunc(g.right), std::trunc(g.bottom)};
        // Added before its glyph so that the glyph is drawn over it.
        if (shadow)
            AddSprite(source, {x + 5.0f, origin.y + 2.0f}, shadowColour);
        AddSprite(source, {x, origin.y}, glyphColour);
        x += g.right - g.left;
    }
    // Text of colour codes alone gets here with no quads; Flush then just releases the locks.
    Flush();
}
