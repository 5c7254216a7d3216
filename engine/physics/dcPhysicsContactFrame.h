// One narrow-phase call's contact buffer and the force listeners of the
// pair being handled. A handler may start another collision from inside a
// call, so each nesting level has its own, made once and reused. Internal to
// dcPhysicsWorld.
#pragma once

#include "engine/physics/dcPhysicsWorld.h"

#include <ode/ode.h>

#include <vector>

struct dcPhysicsWorld::ContactFrame {
    dContact contacts[kMaxContacts];
    std::vector<dcEntity*> listeners;
};
