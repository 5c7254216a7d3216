// The physics library's handle types, declared without its headers, and the
// surface material that geometries carry. Included by every physics header,
// so that game code sees the wrapper and never the library.
#pragma once

#include <cstdint>

struct dxWorld;
struct dxSpace;
struct dxBody;
struct dxGeom;
struct dxJoint;
struct dxJointGroup;
struct dxTriMeshData;
struct dJointFeedback;
struct dContact;

class dcEntity;
class dcPhysicsWorld;
class dcPhysicsGeom;
class dcPhysicsSpace;
class dcPhysicsBody;
class dcPhysicsJoint;
class dcPhysicsContactJoint;
class dcPhysicsJointForce;
class dcCollisionHandler;

// Friction, slip, softness and bounce of a surface; two materials combine
// into one contact surface (dcPhysicsCombineMaterials).
struct dcPhysicsMaterial {
    dcPhysicsMaterial() = default;
    dcPhysicsMaterial(float mu, float mu2) : mu(mu), mu2(mu2) {}
    dcPhysicsMaterial(float mu, float mu2, float slip1, float slip2, float softERP, float softCFM,
                      float bounce, float bounceVelocity)
        : mu(mu), mu2(mu2), slip1(slip1), slip2(slip2), softERP(softERP), softCFM(softCFM),
          bounce(bounce), bounceVelocity(bounceVelocity)
    {
    }

    float mu = 0.0f;
    float mu2 = 0.0f;
    float slip1 = 0.0f;
    float slip2 = 0.0f;
    float softERP = 0.0f;
    float softCFM = 0.0f;
    float bounce = 0.0f;
    float bounceVelocity = 0.0f;
};

// The surface of one contact as handed to the library. Mode bits are the
// library's contact mode flags (dcPhysicsSurfaceBit below).
struct dcContactSurface {
    uint32_t mode = 0;
    float mu = 0.0f;
    float mu2 = 0.0f;
    float slip1 = 0.0f;
    float slip2 = 0.0f;
    float softERP = 0.0f;
    float softCFM = 0.0f;
    float bounce = 0.0f;
    float bounceVelocity = 0.0f;
};

// The surface bits the combination sets; the values are the library's own
// contact mode flags (checked against its header where the surface is made).
inline constexpr uint32_t dcSurfaceFrictionDirection = 0x002;
inline constexpr uint32_t dcSurfaceBounce = 0x004;
inline constexpr uint32_t dcSurfaceSoftERP = 0x008;
inline constexpr uint32_t dcSurfaceSoftCFM = 0x010;
inline constexpr uint32_t dcSurfaceSlip1 = 0x100;
inline constexpr uint32_t dcSurfaceSlip2 = 0x200;

// The largest float: the friction of a contact when either side has no
// material (unbounded).
inline constexpr float dcUnboundedFriction = 3.4028235e38f;

// How the contact surface comes from the materials of its two geometries.
// Either material missing gives unbounded friction and no bits.
dcContactSurface dcPhysicsCombineMaterials(const dcPhysicsMaterial* p, const dcPhysicsMaterial* q);
