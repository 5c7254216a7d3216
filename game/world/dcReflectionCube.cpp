/*
 * Draws the sky into the six faces of a cube texture, one 90 degree view per face. Render asks
 * FaceOrientation for each face's camera, hands its matrices to the world, lets the caller's
 * drawSky fill the face and may darken the result. The world keeps the last face's view and
 * projection afterwards, so the main view has to set its own before it draws.
 */
#include "game/world/dcReflectionCube.h"

#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/render/VideoTypes.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "game/world/dcWorld.h"

namespace {

struct FaceBasis {
    dcVector3 look;
    dcVector3 up;
};

// The row number is the face number passed to GetFace, so the order of the rows must not change.
constexpr FaceBasis kFaces[6] = {
    {{-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, -1}},
    {{0, -1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}},
};

} // namespace

dcReflectionCube::dcReflectionCube(Video* video) : m_video(video)
{
    if (!m_video)
        return;
    TextureDesc desc;
    desc.format = TextureFormat::R8G8B8;
    desc.kind = TextureKind::Cube;
    desc.width = kEdge;
    desc.levels = 1;
    desc.renderTarget = true;
    m_cube.reset(m_video->CreateTexture(desc));
}

dcReflectionCube::~dcReflectionCube() = default;

dcQuaternion dcReflectionCube::FaceOrientation(const dcQuaternion& cameraOrientation, int32_t face)
{
    // A face outside 0..5 is treated as face 0.
    const FaceBasis& f = kFaces[face < 0 || face > 5 ? 0 : face];
    // Up x look, in this order, makes the three rows a proper rotation, which a quaternion can
    // hold; the opposite order would mirror them. Face 0: (0,1,0) x (-1,0,0) = (0,0,1).
    const dcVector3 side = dcVec3Cross(f.up, f.look);
    dcMatrix basis = dcMatrixIdentity;
    const dcVector3 rows[3] = {side, f.up, f.look};
    for (int32_t r = 0; r < 3; ++r) {
        basis(r, 0) = rows[r].x;
        basis(r, 1) = rows[r].y;
        basis(r, 2) = rows[r].z;
    }
    // The half turn negates the side and look rows and keeps up: with an unturned camera, face 0
    // ends with the rows (0,0,-1), (0,1,0), (1,0,0).
    const dcMatrix halfTurn = dcQuatToMatrix({0.0f, -1.0f, 0.0f, 0.0f});
    return dcQuatFromMatrix(dcQuatToMatrix(cameraOrientation) * halfTurn * basis);
}

void dcReflectionCube::Render(dcWorld& world, const dcCamera& gameCamera,
                              const std::function<void(dcCamera&)>& drawSky)
{
    if (!m_video || !m_cube)
        return;
    ++renders;
    for (int32_t f = 0; f < 6; ++f) {
        dcCamera camera;
        // A right angle in radians: six such square views meet at their edges without gap or
        // overlap.
        camera.SetFieldOfView(1.5707963f);
        camera.SetViewport(0, 0, kEdge, kEdge);
        camera.SetNearPlane(1.0f);
        camera.SetFarPlane(gameCamera.GetFarPlane());
        camera.SetPosition({0.0f, 0.0f, 0.0f});
        camera.SetOrientation(FaceOrientation(gameCamera.GetOrientation(), f));
        camera.Update();

        dcMatrix view = dcMatrixTranspose(camera.GetViewMatrix());
        dcMatrix proj = dcMatrixTranspose(camera.GetProjectionMatrix());
        world.SetViewProjection(view, proj);
        m_video->SetRenderTarget(m_cube->GetFace(f));
        // A face knows no image size of its own: the viewport is the edge.
        const float edge = static_cast<float>(kEdge);
        m_video->SetViewport(&world, {0.0f, 0.0f, edge, edge}, 0.0f, 1.0f);
        m_video->BeginScene();
        // Colour is not cleared, so drawSky has to cover the whole face.
        m_video->Clear(ClearFlags::Depth | ClearFlags::Stencil, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 0);
        if (drawSky)
            drawSky(camera);
        // Loaded once: a device whose best technique of it is 3 or more
        // draws the faces darker.
        if (!m_legacyTried) {
            // Set before the load, so a shader that fails to load is not asked for again on every
            // face.
            m_legacyTried = true;
            m_legacy.reset(m_video->LoadShader(dcString::FromChars("Legacy_Reflective.DCS")));
        }
        dcSpriteBatch* sprites = dcGetEngine()->GetSpriteBatch();
        if (m_legacy && sprites && m_legacy->Validate() >= 3)
            sprites->DrawRect({0.0f, 0.0f, edge, edge},
                              {0.0f, 0.0f, 0.0f, 0.75f}, dcSpriteBatch::AlphaShader());
        m_video->EndScene();
    }
    m_video->SetRenderTarget(nullptr);
}
