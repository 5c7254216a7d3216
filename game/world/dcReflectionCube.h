// The reflection cube map the shiny world materials sample ("ReflectionTex"):
// a 512-texel render-target cube into which only the sky is drawn, one face
// per direction, turning with the game camera.
#pragma once

#include "engine/core/dcCamera.h"

#include <cstdint>
#include <functional>
#include <memory>

class Shader;
class Texture;
class Video;
class dcWorld;

class dcReflectionCube {
public:
    static constexpr int32_t kEdge = 512;

    // The cube on the device (none without one).
    explicit dcReflectionCube(Video* video);
    ~dcReflectionCube();

    // The orientation of face f (0..5) for a game camera orientation: the
    // rotation of C x T x B, C the camera's rotation, T a half turn about y,
    // B the face's basis rows (U x L, U, L).
    static dcQuaternion FaceOrientation(const dcQuaternion& cameraOrientation, int32_t face);

    // Renders the six faces around the origin with the game camera's far
    // distance and orientation, the world's "View" and "Proj" set to each
    // face's camera; drawSky draws into the face. The screen is the render
    // target again afterwards.
    void Render(dcWorld& world, const dcCamera& gameCamera, const std::function<void(dcCamera&)>& drawSky);

    Texture* GetTexture() const { return m_cube.get(); }
    int32_t renders = 0;

private:
    Video* m_video;
    std::unique_ptr<Texture> m_cube;
    std::unique_ptr<Shader> m_legacy;
    bool m_legacyTried = false;
};
