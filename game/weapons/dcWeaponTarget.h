// A geometry that a weapon holds across steps (a projectile's or a flame's
// launching car, an explosion's cause, a lock's target) together with the
// entity whose life it shares. The entity is watched in its scene: once it
// leaves the scene or is deleted, or the scene itself goes, the hold lets go
// and never reads the geometry or the entity again.
#pragma once

#include <cstdint>

class dcEntity;
class dcPhysicsGeom;

struct dcWeaponTarget {
    dcPhysicsGeom* geometry = nullptr;
    dcEntity* entity = nullptr;
    // The scene watch that saw the entity, and the mark of its stay there.
    const void* watch = nullptr;
    uint64_t stay = 0;

    // Takes the geometry's owner as its entity, now, while the geometry is
    // known to live.
    static dcWeaponTarget Of(dcPhysicsGeom* geometry);
    // A geometry that lives and dies with an entity it does not name (a
    // car's collision space).
    static dcWeaponTarget Of(dcPhysicsGeom* geometry, dcEntity* owner);
    // The geometry while its entity stays where it was (a geometry without
    // an entity has nothing to outlive); null otherwise.
    dcPhysicsGeom* Get() const;
    // The entity while it stays in its scene; null otherwise.
    dcEntity* Entity() const;
    void Clear() { *this = dcWeaponTarget(); }
    bool Is(const dcWeaponTarget& other) const { return geometry && geometry == other.geometry; }
};
