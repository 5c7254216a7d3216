// The engine's one 2D batcher: sprites, rectangles and bitmap-font text given
// in viewport pixels become coloured, textured quads in a pair of ring
// buffers, drawn with one indexed draw per call. Menus, GUI controls, the
// consoles, the HUD, the statistics overlay, fades and overlays draw here.
#pragma once

#include "engine/core/dcColor.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "engine/render/DynamicVBuffer.h"
#include "engine/render/ShaderVarBlock.h"

#include <cstdint>
#include <vector>

class IBuffer;
class Shader;
class Texture;
class Video;
class VertexFormat;
class dcFont;

// Anchor flags. On the sprite they shift it by its own size, on the screen
// they measure the position from the viewport's centre or far edge. Within
// an axis the smaller bit wins; other bits are ignored (9 means none).
namespace dcSpriteAnchor {
constexpr int32_t None = 9;
constexpr int32_t CentreY = 0x02;
constexpr int32_t Bottom = 0x04;
constexpr int32_t CentreX = 0x10;
constexpr int32_t Right = 0x20;
} // namespace dcSpriteAnchor

// One sprite vertex, 20 bytes: clip-space position, ARGB colour, texture
// coordinate.
struct dcSpriteVertex {
    float x;
    float y;
    uint32_t colour;
    float u;
    float v;
};
static_assert(sizeof(dcSpriteVertex) == 20, "sprite vertices are 20 bytes");

class dcSpriteBatch : public ShaderVarBlock {
public:
    static constexpr int32_t RingVertices = 65536;
    static constexpr int32_t RingIndices = 65536;
    // The most quads one draw can hold (6 indices each).
    static constexpr int32_t MaxQuads = RingIndices / 6;

    // Made after the device's first Init. Delete it before the device: its
    // rings, format and white texture belong to the device.
    explicit dcSpriteBatch(Video* video);
    ~dcSpriteBatch() override;

    // The source rectangle (texels of the texture's surface) drawn 1:1 with
    // its top-left corner at the position (pixels from the viewport's
    // top-left corner).
    void DrawSprite(Texture* texture, const dcRect& source, const dcVector2& position, const dcColor& colour,
                    Shader* shader);
    void DrawSpriteStretched(Texture* texture, const dcRect& source, const dcRect& destination,
                             const dcColor& colour, Shader* shader);
    // The sprite DrawSpriteAligned would draw, kept back to join the sprites
    // queued right before it with a texture that draws alike and the same
    // shader: the run is drawn with one call by this batcher's next draw of
    // any other kind, a queued sprite it cannot join, or DrawQueued (every
    // pedestrian's map dot in one draw).
    void QueueSpriteAligned(Texture* texture, const dcRect& source, int32_t spriteAnchor, const dcVector2& position,
                            int32_t screenAnchor, const dcColor& colour, Shader* shader);
    // Draws the queued run, if any.
    void DrawQueued();
    int32_t QueuedSprites() const { return static_cast<int32_t>(m_queue.size()); }
    // Untextured (drawn with the white texture).
    void DrawRect(const dcRect& rect, const dcColor& colour, Shader* shader);
    void DrawSpriteAligned(Texture* texture, const dcRect& source, int32_t spriteAnchor, const dcVector2& position,
                           int32_t screenAnchor, const dcColor& colour, Shader* shader);
    void DrawRectAligned(const dcRect& rect, int32_t screenAnchor, const dcColor& colour, Shader* shader);
    // The texture's image, turned about its centre (corner (x, y) becomes
    // (x m00 + y m10, x m01 + y m11)) and placed at the position.
    void DrawSpriteRotated(Texture* texture, const dcRect& source, int32_t spriteAnchor, const dcVector2& position,
                           const dcMatrix2& matrix, int32_t screenAnchor, const dcColor& colour, Shader* shader);

    // Text with colour codes: "^0".."^7" switch the palette colour (which
    // multiplies `colour`), "^^" draws a caret, a caret before anything
    // else hides both. The shadow is a black copy at (+5, +2) with half
    // the alpha. Longer texts than one draw holds go in several draws.
    void DrawText(const dcString& text, const dcFont* font, const dcVector2& position, const dcColor& colour,
                  Shader* shader, bool shadow);
    void DrawTextRange(const dcString& text, int32_t start, int32_t length, const dcFont* font,
                       const dcVector2& position, const dcColor& colour, Shader* shader, bool shadow);
    // The text anchor is accepted and not used: text is not measured here
    // (callers that centre text measure it with the font).
    void DrawTextAligned(const dcString& text, const dcFont* font, int32_t textAnchor, const dcVector2& position,
                         int32_t screenAnchor, const dcColor& colour, Shader* shader, bool shadow);
    void DrawTextRangeAligned(const dcString& text, int32_t start, int32_t length, const dcFont* font,
                              int32_t textAnchor, const dcVector2& position, int32_t screenAnchor,
                              const dcColor& colour, Shader* shader, bool shadow);

    // The program-wide sprite shaders ("dcSprite_Solid.DCS", "dcSprite_Alpha.DCS",
    // "dcSprite_Add.DCS"), made by the first batcher; null before it.
    static Shader* SolidShader();
    static Shader* AlphaShader();
    static Shader* AddShader();

    Video* GetVideo() const { return m_video; }
    VertexFormat* GetVertexFormat() const { return m_format; }
    Texture* GetWhiteTexture() const { return m_white; }
    int32_t WorldVar() const { return m_worldVar; }
    int32_t TextureVar() const { return m_texVar; }
    // The rings (tests and diagnostics).
    DynamicVBuffer& VertexRing() { return m_vertexRing; }
    DynamicIBuffer& IndexRing() { return m_indexRing; }

private:
    // Locks room for `quads` quads with `texture` and `shader`; false (and
    // nothing locked) when nothing can be drawn.
    bool Begin(int32_t quads, Texture* texture, Shader* shader);
    // Unlocks, moves the rings on and draws the quads added.
    void Flush();
    // Adds one quad from its corners in pixels (top-left, bottom-left,
    // bottom-right, top-right); `source` null leaves the texture
    // coordinates at the white texture's texel.
    void AddQuad(const dcVector2 (&corners)[4], const dcRect* source, uint32_t argb);
    void AddSprite(const dcRect& source, const dcVector2& topLeft, uint32_t argb);
    dcVector2 ToScreen(const dcVector2& position, int32_t screenAnchor) const;
    void DrawTextRun(const dcString& text, int32_t start, int32_t length, const dcFont* font,
                     const dcVector2& position, int32_t screenAnchor, const dcColor& colour, Shader* shader,
                     bool shadow);

    Video* m_video;
    DynamicVBuffer m_vertexRing;
    DynamicIBuffer m_indexRing;
    VertexFormat* m_format = nullptr;
    dcMatrix m_world = dcMatrixIdentity;

    // The batch being written.
    IBuffer* m_indexBuffer = nullptr;
    dcSpriteVertex* m_vertices = nullptr;
    int32_t m_quads = 0;
    int32_t m_reserved = 0;

    Texture* m_texture = nullptr;
    Shader* m_shader = nullptr;
    float m_surfaceWidth = 1.0f;
    float m_surfaceHeight = 1.0f;
    float m_halfWidth = 1.0f;
    float m_halfHeight = 1.0f;

    int32_t m_worldVar = -1;
    int32_t m_texVar = -1;
    Texture* m_white = nullptr;

    // The queued run: corners in pixels, converted with the viewport's half
    // size at queueing time.
    struct Queued {
        dcVector2 corners[4];
        dcRect source;
        uint32_t argb;
    };
    std::vector<Queued> m_queue;
    Texture* m_queuedTexture = nullptr;
    Shader* m_queuedShader = nullptr;
    float m_queuedHalfWidth = 1.0f;
    float m_queuedHalfHeight = 1.0f;
    bool m_drawingQueue = false;

    // Which set of shared shaders this batcher counts as a user of.
    uint32_t m_sharedGeneration = 0;
};
