// The shadow map "Misc\Shadow.dcShadow", read once at start-up: the shadow
// view and projection, the far distance and a 2048 x 2048 R32F texture. It
// fills the program-wide shadow projection the world shader constants read;
// without the file the matrices stay identity and no map exists.
#pragma once

#include <cstdint>
#include <memory>

class Texture;
class Video;

class dcShadowMap {
public:
    static constexpr int32_t kEdge = 2048;
    static constexpr int32_t kHeaderBytes = 132;
    static constexpr int32_t kTexelBytes = kEdge * kEdge * 4;
    static constexpr int32_t kFileBytes = kHeaderBytes + kTexelBytes;

    dcShadowMap();
    ~dcShadowMap();
    dcShadowMap(const dcShadowMap&) = delete;
    dcShadowMap& operator=(const dcShadowMap&) = delete;

    // Reads the file when it exists: the header into the shadow projection
    // and the texels straight into a new texture on the device (none without
    // one). A file shorter than kFileBytes is refused whole with a log line:
    // a cut map would shade the city with garbage. False when nothing was
    // taken.
    bool Load(Video* video);

    Texture* GetTexture() const { return m_texture.get(); }

private:
    std::unique_ptr<Texture> m_texture;
};
