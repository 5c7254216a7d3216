// One textured quad under every visible car, collected during the frame's
// visibility tests and drawn with one shader in one draw. One object serves
// all cars; the first car set up in a game layer makes it, and the layer
// deletes it with its world and device.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcMatrix.h"
#include "engine/render/ShaderVarBlock.h"
#include "game/vehicles/dcEffectMesh.h"

#include <cstdint>
#include <memory>
#include <vector>

class Shader;
class dcGameLayer;
class Texture;
class Video;

class dcCarShadow : public dcEntity, public ShaderVarBlock {
    DC_DECLARE_ENTITY(dcCarShadow);

public:
    static constexpr int32_t kVertices = 3072;
    static constexpr int32_t kQuads = kVertices / 4;

    struct Vertex {
        float x, y, z;
        float u, v;
    };

    explicit dcCarShadow(Video* video);
    ~dcCarShadow() override;

    // Adds one quad (corners 0..3 in world space). A frame holds at most
    // kQuads; the surplus is dropped and counted.
    bool AddQuad(const dcVector3 corners[4]);
    int32_t GetQuadCount() const { return m_count; }
    const Vertex* GetVertices() const { return m_vertices.data(); }
    // Quads refused since construction because the frame was full.
    int32_t droppedQuads = 0;
    // Quads handed to the device by the last draw.
    int32_t quadsDrawn = 0;

    bool OnUpdate(void* payload, int32_t size, int32_t extra);
    bool Render(void* payload, int32_t size, int32_t extra);

    // The shared one, or null before the first car makes it and after its
    // layer has gone.
    static dcCarShadow* Get();
    static void Set(dcCarShadow* shadow);
    // The layer whose world and device it draws with deletes it when it
    // goes; deleted before, it tells the layer.
    void GiveTo(dcGameLayer& layer);

private:
    Video* m_video;
    dcGameLayer* m_owner = nullptr;
    int32_t m_texVar;
    dcEffectMesh m_mesh;
    std::unique_ptr<Texture> m_texture;
    std::unique_ptr<Shader> m_shader;
    std::vector<Vertex> m_vertices;
    int32_t m_count = 0;
    bool m_dirty = false;
};
