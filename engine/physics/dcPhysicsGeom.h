// A collision shape: a thin wrapper over one library geometry that knows its
// world, surface material, owner entity, flag word and optional collision
// handler. The collision pass reaches the game only through these wrappers.
// Shapes are in dcPhysicsShapes.h, dcPhysicsTriMesh.h and dcPhysicsSpace.h.
#pragma once

#include "engine/core/dcMatrix.h"
#include "engine/core/dcMessageMap.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcVector.h"
#include "engine/physics/dcPhysicsTypes.h"

#include <cstdint>

// How a geometry's owner takes each of the collision pass's questions,
// kept for the owner and the message tables they were found in: a car is
// asked some of them at every pair it is in, and the class chain's lookups
// would otherwise be walked for each. Only the pass reads and fills them.
struct dcOwnerRoutes {
    enum class Way : uint8_t { Unknown, None, Direct, Ask };
    static constexpr int kQuestions = 5;
    const dcEntity* owner = nullptr;
    uint32_t generation = 0;
    Way ways[kQuestions] = {};
    dcMessageRoute routes[kQuestions];
};

class dcPhysicsGeom {
public:
    enum : uint32_t {
        // The other geometry of a pair is not told about this one (unless it
        // hears all); a contact moves only this geometry's own body.
        kQuiet = 1,
        // Set by the space constructors: pairs with a space always go on to
        // the narrow phase.
        kSpace = 4,
        // The library geometry is a transform around the real shape; shape
        // accessors act on the inner shape.
        kWrapped = 8,
        // Told about every geometry, quiet ones included, and paired with
        // every geometry that is not quiet (or also hears all).
        kHearsAll = 16,
    };

    // Without a world the library geometry goes at once; with one, the world
    // takes it out of its space and destroys it (after the pass, when one
    // runs). Neither the material nor the handler is deleted.
    virtual ~dcPhysicsGeom();
    dcPhysicsGeom(const dcPhysicsGeom&) = delete;
    dcPhysicsGeom& operator=(const dcPhysicsGeom&) = delete;

    // Not virtual: the collision pass and the step ask these for every pair
    // and car, and no shape answers them differently.
    dcEntity* GetOwner() const { return m_owner; }
    // A geometry attached to a body moves the body. Planes and spaces have
    // no place and ignore these (with a log line).
    void SetPosition(const dcVector3& position);
    void SetRotation(const dcQuaternion& rotation);
    dcVector3 GetPosition() const;
    dcQuaternion GetRotation() const;
    // SetRotation, then the body's SetQuaternion (the one dcPhysicsBody
    // has) with the same rotation, to the bit: when neither refuses nor
    // defers and this geometry rides no body, the library builds the
    // rotation matrix once, for the body, and this geometry takes a copy.
    // Returns the body's GetQuaternion after the turn.
    // A car that turns this way at every step mostly turns to the same
    // rotation as at the last one: the turn kept here, and found still in
    // place in the body and this geometry, is not worked out again.
    struct TurnMemo {
        dcQuaternion input = {};
        double quaternion[4] = {};
        bool kept = false;
    };
    dcQuaternion SetRotationWith(dcPhysicsBody& body, const dcQuaternion& rotation, TurnMemo* memo = nullptr);
    // Attaches the geometry to the body (none detaches).
    void SetBody(dcPhysicsBody* body);
    // Whether the library has the geometry on this body now (a deferred
    // attachment counts once it is applied): it then turns as the body does.
    bool RidesOn(const dcPhysicsBody* body) const;

    // The receiver of this geometry's messages; set by the creating entity.
    void SetOwner(dcEntity* owner);
    // The collision pass's kept routes to the owner, made on its first
    // question; none before. Forgotten when the owner changes.
    dcOwnerRoutes* GetOwnerRoutes() const { return m_routes; }
    dcOwnerRoutes& MakeOwnerRoutes() const;

    // Rows 0-2 are the rotation's columns (row-vector convention), row 3 the
    // position.
    dcMatrix GetTransform() const;

    // Joins (leaves) the world's main space; deferred while a pass runs.
    void AddToWorld(dcPhysicsWorld* world);
    void RemoveFromWorld(dcPhysicsWorld* world);
    dcPhysicsWorld* GetWorld() const { return m_world; }

    // The body whose library body the geometry is attached to, or none.
    dcPhysicsBody* GetBody() const;

    void Enable();
    void Disable();
    bool IsEnabled() const;

    // 32-bit category and collide-with masks: a pair collides when either
    // one's category meets the other's collide bits.
    void SetCategoryBits(uint32_t bits);
    uint32_t GetCategoryBits() const;
    void SetCollideBits(uint32_t bits);
    uint32_t GetCollideBits() const;

    // From the axis-aligned bounding box.
    void GetBounds(dcVector3& centre, dcVector3& halfSize) const;

    void SetMaterial(dcPhysicsMaterial* material) { m_material = material; }
    dcPhysicsMaterial* GetMaterial() const { return m_material; }
    void SetCollisionHandler(dcCollisionHandler* handler) { m_handler = handler; }
    dcCollisionHandler* GetCollisionHandler() const { return m_handler; }

    // Collides this geometry with its world's main space, through the whole
    // pair handling; returns the number of contacts the library produced.
    int32_t CollideWithWorld();
    // Collides the two directly (no filter, no cull questions); true when
    // contacts came out.
    bool CollideWith(dcPhysicsGeom* other);

    // The flag word; users set kQuiet and kHearsAll.
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }

    // Places the inner shape of a wrapped geometry inside its transform.
    void SetInnerPosition(const dcVector3& position);
    void SetInnerRotation(const dcQuaternion& rotation);

    // The library geometry (the transform of a wrapped one).
    dxGeom* GetODEGeom() const { return m_geom; }
    // The wrapper of a library geometry; none once the wrapper is deleted.
    static dcPhysicsGeom* FromODE(dxGeom* geom);

protected:
    dcPhysicsGeom();
    // Takes ownership of the library geometry; with wrap, puts it inside a
    // new transform geometry and sets kWrapped.
    void Adopt(dxGeom* shape, bool wrap, bool placeable);
    // The geometry the shape accessors act on.
    dxGeom* Shape() const { return m_inner ? m_inner : m_geom; }
    // After the inner shape changed: the transform's bounds follow.
    void TouchOuter();
    // Whether the library would refuse a change to this geometry now (a pass
    // holds its space locked): the change is then queued until the pass ends.
    bool MustDefer() const;

    // Takes the library geometry out of its world and destroys it (queued
    // while a pass runs); true when queued. The base destructor calls it; a
    // shape whose data the library geometry reads calls it first itself, so
    // that the data can outlive the geometry.
    bool Dispose();

private:
    friend class dcPhysicsWorld;
    friend class dcPhysicsBody;
    friend class dcPhysicsDeferred;

    // The library turns a geometry without a body only when told to, and
    // rebuilds a quaternion from its matrix at each question: the answer is
    // kept until the geometry is turned or joins a body.
    void ForgetRotation() const { m_rotationKept = false; }

    dcPhysicsWorld* m_world = nullptr;
    // The body whose GetGeom names this geometry: it forgets the geometry
    // when the geometry goes, whether or not the library still joins them.
    dcPhysicsBody* m_holder = nullptr;
    // The world's list of the geometries that name it.
    dcPhysicsGeom* m_prevInWorld = nullptr;
    dcPhysicsGeom* m_nextInWorld = nullptr;
    dcPhysicsMaterial* m_material = nullptr;
    dcEntity* m_owner = nullptr;
    uint32_t m_flags = 0;
    dcCollisionHandler* m_handler = nullptr;
    dxGeom* m_geom = nullptr;
    dxGeom* m_inner = nullptr;
    bool m_placeable = true;
    mutable bool m_rotationKept = false;
    mutable dcQuaternion m_rotation = dcQuaternionIdentity;
    mutable dcOwnerRoutes* m_routes = nullptr;
};
