// The camera: view and projection matrices for the renderer, the view
// frustum for box visibility tests, LOD distances and point projection.
// The game layer owns the main camera; the game camera moves it.
#pragma once

#include "engine/core/dcMatrix.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcVector.h"

#include <cstdint>

// view = S(scale) x T(-position) x R(orientation) x Ry(pi). The orientation is
// the world-to-view rotation, used as is; the half turn makes an unrotated
// camera look along world -Z.
dcMatrix dcCameraViewMatrix(const dcVector3& position, const dcQuaternion& orientation,
                            const dcVector3& scale);

// The 8 corners of a box and its 12 edges as corner index pairs, for debug
// line drawing. Corners 0-3 are the -z face, 4-7 the +z face.
void dcBoxCornersAndEdges(const dcBox& box, dcVector3 (&corners)[8], int32_t (&edges)[24]);

class dcCamera {
public:
    enum Plane : int32_t { PlaneNear, PlaneFar, PlaneLeft, PlaneRight, PlaneTop, PlaneBottom, PlaneCount };
    static constexpr int32_t LODCount = 5;
    static constexpr uint32_t FlagOrthographic = 1u << 0;

    dcCamera();
    virtual ~dcCamera() = default;

    // Vertical field of view in radians, clamped to [1, 150] degrees.
    virtual void SetFieldOfView(float radians);
    // Rebuilds the view matrix from position, orientation and scale, then
    // the projection and the frustum.
    virtual void Update();

    // Near 1, far 8192, 75 degrees, at the origin, unrotated, unit scale,
    // perspective. Matrices and planes keep their values until Update.
    void Reset();

    void SetPosition(const dcVector3& position) { m_position = position; }
    void SetOrientation(const dcQuaternion& orientation) { m_orientation = orientation; }
    void SetScale(const dcVector3& scale) { m_scale = scale; }
    void SetNearPlane(float nearDistance) { m_near = nearDistance; }
    // Also derives the LOD distances: far x 3/8, 1/3, 1/4, 1/6, 1/8.
    void SetFarPlane(float farDistance);
    void SetViewport(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Switches to an orthographic projection of the given size in view units
    // (near plane 0); false and no change for a size that is not positive.
    bool SetOrthographic(float width, float height);
    void SetPerspective() { m_flags &= ~FlagOrthographic; }
    // For callers that build their own view (the game camera); follow with
    // UpdateProjection and UpdateFrustum.
    void SetViewMatrix(const dcMatrix& view) { m_view = view; }

    void UpdateProjection();
    // Extracts the six planes of view x projection, each normalised.
    void UpdateFrustum(const dcMatrix& view, const dcMatrix& projection);

    // True unless the box lies wholly outside one frustum plane; boxes that
    // straddle planes or the frustum's corners count as visible.
    bool IsBoxVisible(const dcBox& box) const;
    // Pixels relative to the viewport's top-left corner, from the current
    // view and projection matrices.
    dcVector2 ProjectPoint(const dcVector3& worldPoint) const;

    const dcVector3& GetPosition() const { return m_position; }
    const dcQuaternion& GetOrientation() const { return m_orientation; }
    const dcVector3& GetScale() const { return m_scale; }
    float GetFieldOfView() const { return m_fieldOfView; }
    float GetNearPlane() const { return m_near; }
    float GetFarPlane() const { return m_far; }
    // 0 (farthest) to 4 (nearest); 0 for an index out of range.
    float GetLODDistance(int32_t index) const;
    const dcPlane& GetFrustumPlane(Plane plane) const { return m_planes[plane]; }
    const dcIntRect& GetViewport() const { return m_viewport; }
    const dcMatrix& GetViewMatrix() const { return m_view; }
    const dcMatrix& GetProjectionMatrix() const { return m_projection; }
    bool IsOrthographic() const { return (m_flags & FlagOrthographic) != 0; }
    float GetOrthoWidth() const { return m_orthoWidth; }
    float GetOrthoHeight() const { return m_orthoHeight; }

protected:
    dcVector3 m_position;
    dcPlane m_planes[PlaneCount];      // near, far, left, right, top, bottom
    dcIntRect m_viewport;              // left, top, right, bottom in pixels
    dcQuaternion m_orientation;        // world to view axes
    dcVector3 m_scale;                 // applied before the translation
    float m_fieldOfView;               // vertical, radians
    float m_near;
    float m_far;
    float m_lodDistances[LODCount];
    dcMatrix m_projection;
    dcMatrix m_view;
    uint32_t m_flags;
    float m_orthoWidth;
    float m_orthoHeight;
};
