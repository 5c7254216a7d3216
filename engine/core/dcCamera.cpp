#include "engine/core/dcCamera.h"

#include "engine/core/dcMathUtil.h"

#include <cmath>
#include <numbers>

static constexpr float kPi = std::numbers::pi_v<float>;
static constexpr float kDegree = kPi / 180.0f;

dcMatrix dcCameraViewMatrix(const dcVector3& position, const dcQuaternion& orientation,
                            const dcVector3& scale)
{
    dcMatrix view = dcMatrixIdentity;
    dcMatrixScale(view, scale);
    dcMatrixTranslate(view, dcVec3Negate(position));
    view = view * dcQuatToMatrix(orientation);
    dcMatrixRotateAxis(view, dcVector3Up, kPi);
    return view;
}

void dcBoxCornersAndEdges(const dcBox& box, dcVector3 (&corners)[8], int32_t (&edges)[24])
{
    static constexpr float kSigns[8][3] = {
        {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
        {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1},
    };
    static constexpr int32_t kEdges[24] = {
        0, 1, 1, 5, 5, 4, 4, 0,  // bottom face
        3, 2, 2, 6, 6, 7, 7, 3,  // top face
        3, 0, 2, 1, 6, 5, 7, 4,  // verticals
    };
    const dcVector3& c = box.centre;
    const dcVector3& h = box.halfExtents;
    for (int32_t i = 0; i < 8; ++i)
        corners[i] = {c.x + kSigns[i][0] * h.x, c.y + kSigns[i][1] * h.y, c.z + kSigns[i][2] * h.z};
    for (int32_t i = 0; i < 24; ++i)
        edges[i] = kEdges[i];
}

dcCamera::dcCamera()
    : m_position(dcVector3Zero),
      m_planes{},
      m_viewport{0, 0, 0, 0},
      m_orientation(dcQuaternionIdentity),
      m_scale{1.0f, 1.0f, 1.0f},
      m_fieldOfView(0.0f),
      m_near(0.0f),
      m_far(0.0f),
      m_lodDistances{},
      m_projection(dcMatrixIdentity),
      m_view(dcMatrixIdentity),
      m_flags(0),
      m_orthoWidth(1.0f),
      m_orthoHeight(1.0f)
{
    Reset();
}

void dcCamera::Reset()
{
    m_near = 1.0f;
    SetFarPlane(8192.0f);
    SetFieldOfView(75.0f * kDegree);
    m_position = dcVector3Zero;
    m_orientation = dcQuaternionIdentity;
    m_scale = {1.0f, 1.0f, 1.0f};
    m_flags &= ~FlagOrthographic;
}

void dcCamera::SetFieldOfView(float radians)
{
    // Written so that NaN also lands on the lower bound instead of poisoning
    // the projection.
    if (!(radians >= kDegree))
        radians = kDegree;
    m_fieldOfView = dcMin(radians, 150.0f * kDegree);
}

void dcCamera::SetFarPlane(float farDistance)
{
    m_far = farDistance;
    m_lodDistances[0] = farDistance * 0.375f;
    m_lodDistances[1] = farDistance / 3.0f;
    m_lodDistances[2] = farDistance * 0.25f;
    m_lodDistances[3] = farDistance / 6.0f;
    m_lodDistances[4] = farDistance * 0.125f;
}

void dcCamera::SetViewport(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    m_viewport = {left, top, right, bottom};
}

bool dcCamera::SetOrthographic(float width, float height)
{
    if (!(width > 0.0f) || !(height > 0.0f))
        return false;
    m_orthoWidth = width;
    m_orthoHeight = height;
    m_flags |= FlagOrthographic;
    return true;
}

float dcCamera::GetLODDistance(int32_t index) const
{
    if (index < 0 || index >= LODCount)
        return 0.0f;
    return m_lodDistances[index];
}

void dcCamera::Update()
{
    m_view = dcCameraViewMatrix(m_position, m_orientation, m_scale);
    UpdateProjection();
    UpdateFrustum(m_view, m_projection);
}

void dcCamera::UpdateProjection()
{
    dcMatrix& p = m_projection;
    p = dcMatrixIdentity;

    if (m_flags & FlagOrthographic) {
        // Left-handed orthographic, near plane at 0: depth runs 0..1 over 0..far.
        p(0, 0) = 2.0f / m_orthoWidth;
        p(1, 1) = 2.0f / m_orthoHeight;
        p(2, 2) = 1.0f / m_far;
        p(3, 2) = 0.0f;
        return;
    }

    // Left-handed perspective from the vertical field of view. An empty
    // viewport (before the window exists) gets a square aspect rather than
    // a division by zero.
    const float width = static_cast<float>(m_viewport.maxX - m_viewport.minX);
    const float height = static_cast<float>(m_viewport.maxY - m_viewport.minY);
    const float aspect = (width > 0.0f && height > 0.0f) ? width / height : 1.0f;
    const float ys = std::cos(m_fieldOfView * 0.5f) / std::sin(m_fieldOfView * 0.5f);
    const float q = m_far / (m_far - m_near);
    p(0, 0) = ys / aspect;
    p(1, 1) = ys;
    p(2, 2) = q;
    p(2, 3) = 1.0f;
    p(3, 2) = -m_near * q;
    p(3, 3) = 0.0f;
}

void dcCamera::UpdateFrustum(const dcMatrix& view, const dcMatrix& projection)
{
    const dcMatrix m = view * projection;
    // Column c of m, as (x, y, z) from the first three rows and w from the
    // fourth: clip coordinate c of point p is col.xyz . p + col.w.
    auto column = [&m](int32_t c, float sign) {
        return dcPlane{{sign * m(0, c), sign * m(1, c), sign * m(2, c)}, sign * m(3, c)};
    };
    auto combine = [](const dcPlane& a, const dcPlane& b) {
        return dcPlane{a.normal + b.normal, a.d + b.d};
    };
    const dcPlane w = column(3, 1.0f);
    // Each entry holds (normal, offset) with inside meaning normal . p + offset > 0.
    dcPlane planes[PlaneCount] = {
        column(2, 1.0f),                  // near: z > 0
        combine(w, column(2, -1.0f)),     // far: z < w
        combine(w, column(0, 1.0f)),      // left: x > -w
        combine(w, column(0, -1.0f)),     // right: x < w
        combine(w, column(1, -1.0f)),     // top: y < w
        combine(w, column(1, 1.0f)),      // bottom: y > -w
    };
    for (int32_t i = 0; i < PlaneCount; ++i) {
        dcPlane& plane = planes[i];
        // Stored as normal . p > d.
        plane.d = -plane.d;
        const float length = plane.normal.Length();
        if (length > 0.0f) {
            plane.normal = dcVec3Scale(plane.normal, 1.0f / length);
            plane.d /= length;
        }
        m_planes[i] = plane;
    }
}

bool dcCamera::IsBoxVisible(const dcBox& box) const
{
    const dcVector3& c = box.centre;
    const dcVector3& h = box.halfExtents;
    for (const dcPlane& plane : m_planes) {
        const dcVector3& n = plane.normal;
        const float s = dcVec3Dot(n, c) - plane.d;
        const float r = std::fabs(n.x * h.x) + std::fabs(n.y * h.y) + std::fabs(n.z * h.z);
        if (s <= -r)
            return false;
    }
    return true;
}

dcVector2 dcCamera::ProjectPoint(const dcVector3& worldPoint) const
{
    const dcMatrix m = m_view * m_projection;
    const dcVector3& p = worldPoint;
    float x = p.x * m(0, 0) + p.y * m(1, 0) + p.z * m(2, 0) + m(3, 0);
    float y = p.x * m(0, 1) + p.y * m(1, 1) + p.z * m(2, 1) + m(3, 1);
    float w = p.x * m(0, 3) + p.y * m(1, 3) + p.z * m(2, 3) + m(3, 3);
    // A point in the camera's own plane has no projection; keep the result
    // finite (far off screen) instead of infinite.
    if (std::fabs(w) < 1e-6f)
        w = std::copysign(1e-6f, w);
    x /= w;
    y /= w;
    // Points behind the camera (w < 0) come back mirrored, as the standard
    // projection gives them; callers that care test visibility first.
    const float width = static_cast<float>(m_viewport.maxX - m_viewport.minX);
    const float height = static_cast<float>(m_viewport.maxY - m_viewport.minY);
    return {(1.0f + x) * width * 0.5f, (1.0f - y) * height * 0.5f};
}
