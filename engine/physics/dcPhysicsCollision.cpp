// The collision pass of dcPhysicsWorld: pair filter, cull questions, narrow
// phase, contact messages, body choice and contact joints.
#include "engine/core/dcEntity.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcMessageMap.h"
#include "engine/physics/dcCollisionHandler.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsContactFrame.h"
#include "engine/physics/dcPhysicsDeferred.h"
#include "engine/physics/dcPhysicsGeom.h"
#include "engine/physics/dcPhysicsJoint.h"
#include "engine/physics/dcPhysicsMessages.h"
#include "engine/physics/dcPhysicsSpace.h"
#include "engine/physics/dcPhysicsTriMesh.h"
#include "engine/physics/dcPhysicsWorld.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <iterator>

static_assert(dcSurfaceFrictionDirection == dContactFDir1);
static_assert(dcSurfaceBounce == dContactBounce);
static_assert(dcSurfaceSoftERP == dContactSoftERP);
static_assert(dcSurfaceSoftCFM == dContactSoftCFM);
static_assert(dcSurfaceSlip1 == dContactSlip1);
static_assert(dcSurfaceSlip2 == dContactSlip2);

namespace {

// dcPhysicsGeom::FromODE and dcPhysicsBody::FromODE without the call: the
// pass asks them of every pair and contact. Never given a null pointer.
dcPhysicsGeom* GeomOf(dxGeom* geom)
{
    return static_cast<dcPhysicsGeom*>(dGeomGetData(geom));
}

dcPhysicsBody* BodyOf(dxBody* body)
{
    return body ? static_cast<dcPhysicsBody*>(dBodyGetData(body)) : nullptr;
}

// The library's box-against-triangle test takes an edge-to-edge contact at
// the closest approach of the two edges' infinite lines; against a long
// triangle edge (a building's wall is two triangles) that point can lie
// hundreds of units away, up the wall or under the ground, and the force
// there tips a car that merely brushes the wall. A contact lies where both
// geometries are, so its point is held to the overlap of their bounds.
void KeepContactsInsideBounds(dxGeom* ga, dxGeom* gb, dContact* contacts, int32_t count)
{
    if (count <= 0)
        return;
    dReal a[6];
    dReal b[6];
    dGeomGetAABB(ga, a);
    dGeomGetAABB(gb, b);
    dReal low[3];
    dReal high[3];
    bool overlap[3];
    for (int axis = 0; axis < 3; ++axis) {
        low[axis] = std::max(a[2 * axis], b[2 * axis]);
        high[axis] = std::min(a[2 * axis + 1], b[2 * axis + 1]);
        overlap[axis] = low[axis] <= high[axis];
    }
    // Each contact once, all its axes: std::clamp by value, which the
    // compiler does without branches.
    for (int32_t i = 0; i < count; ++i) {
        dReal* p = contacts[i].geom.pos;
        for (int axis = 0; axis < 3; ++axis) {
            if (!overlap[axis])
                continue;
            const dReal raised = p[axis] < low[axis] ? low[axis] : p[axis];
            p[axis] = high[axis] < raised ? high[axis] : raised;
        }
    }
}

} // namespace

struct dcPhysicsWorld::PassContext {
    dcPhysicsWorld* world;
    // Contacts the library produced in the narrow-phase calls of this pass.
    int32_t total;
};

dcContactSurface dcPhysicsCombineMaterials(const dcPhysicsMaterial* p, const dcPhysicsMaterial* q)
{
    dcContactSurface s;
    if (!p || !q) {
        s.mu = dcUnboundedFriction;
        return s;
    }
    s.mu = q->mu * p->mu;
    // Kept, though no bit selects it: the library applies mu both ways.
    s.mu2 = q->mu2 * p->mu2;
    float sum = q->slip1 + p->slip1;
    if (sum > 0.0f) {
        s.slip1 = sum;
        s.mode |= dcSurfaceSlip1;
    }
    sum = q->slip2 + p->slip2;
    if (sum > 0.0f) {
        s.slip2 = sum;
        s.mode |= dcSurfaceSlip2;
    }
    sum = q->softERP + p->softERP;
    if (sum > 0.0f) {
        s.softERP = sum;
        s.mode |= dcSurfaceSoftERP;
    }
    sum = q->softCFM + p->softCFM;
    if (sum > 0.0f) {
        s.softCFM = sum;
        s.mode |= dcSurfaceSoftCFM;
    }
    sum = q->bounce + p->bounce;
    if (sum > 0.0f) {
        s.bounce = sum;
        s.mode |= dcSurfaceBounce;
        s.bounceVelocity = q->bounceVelocity * p->bounceVelocity;
    }
    return s;
}

namespace {

// Every field written by hand: clearing the whole struct first was a string
// store, slower than the few stores it saves.
void ToSurface(const dcContactSurface& from, dSurfaceParameters& to)
{
    to.mode = static_cast<int>(from.mode);
    to.mu = from.mu;
    to.mu2 = from.mu2;
    to.rho = 0.0;
    to.rho2 = 0.0;
    to.rhoN = 0.0;
    to.bounce = from.bounce;
    to.bounce_vel = from.bounceVelocity;
    to.soft_erp = from.softERP;
    to.soft_cfm = from.softCFM;
    to.motion1 = 0.0;
    to.motion2 = 0.0;
    to.motionN = 0.0;
    to.slip1 = from.slip1;
    to.slip2 = from.slip2;
}

dcContactSurface FromSurface(const dSurfaceParameters& from)
{
    dcContactSurface to;
    to.mode = static_cast<uint32_t>(from.mode);
    to.mu = static_cast<float>(from.mu);
    to.mu2 = static_cast<float>(from.mu2);
    to.slip1 = static_cast<float>(from.slip1);
    to.slip2 = static_cast<float>(from.slip2);
    to.softERP = static_cast<float>(from.soft_erp);
    to.softCFM = static_cast<float>(from.soft_cfm);
    to.bounce = static_cast<float>(from.bounce);
    to.bounceVelocity = static_cast<float>(from.bounce_vel);
    return to;
}

dcVector3 ToVector(const dReal* v)
{
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

void Store(const dcVector3& v, dReal* to)
{
    to[0] = v.x;
    to[1] = v.y;
    to[2] = v.z;
}

bool Finite(const dcVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A contact the solver can take: the library stops the process on
// non-finite values, and a zero normal has no direction to push along.
bool Usable(const dContactGeom& c)
{
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(c.pos[i]) || !std::isfinite(c.normal[i]))
            return false;
    }
    const double n = c.normal[0] * c.normal[0] + c.normal[1] * c.normal[1] + c.normal[2] * c.normal[2];
    return std::isfinite(c.depth) && n > 1e-12;
}

bool Quiet(const dcPhysicsGeom* g)
{
    return (g->GetFlags() & dcPhysicsGeom::kQuiet) != 0;
}

bool HearsAll(const dcPhysicsGeom* g)
{
    return (g->GetFlags() & dcPhysicsGeom::kHearsAll) != 0;
}

// The body's flag word and the library's enabled flag, read directly: the
// filter asks this of most pairs the space finds, and no body answers these
// questions otherwise.
bool Frozen(const dcPhysicsBody* body)
{
    return (body->GetFlags() & dcPhysicsBody::kFrozen) != 0;
}

bool Immovable(const dcPhysicsBody* body)
{
    return (body->GetFlags() & dcPhysicsBody::kImmovable) != 0;
}

bool Awake(const dcPhysicsGeom* g)
{
    const dcPhysicsBody* body = BodyOf(dGeomGetBody(g->GetODEGeom()));
    return body && body->GetODEBody() && dBodyIsEnabled(body->GetODEBody()) && !Frozen(body);
}

// Both wrappers are still those of the two library geometries: a handler
// may delete either, and nothing may reach a deleted wrapper afterwards.
// Nothing to look at when no wrapper was deleted since epoch.
bool Alive(uint32_t epoch, dxGeom* ga, const dcPhysicsGeom* a, dxGeom* gb, const dcPhysicsGeom* b)
{
    return dcPhysicsDeferred::Deletions() == epoch
        || (GeomOf(ga) == a && GeomOf(gb) == b);
}

// The questions the pass sends a geometry's owner, in the order of its
// kept routes.
enum Question { kCullQuestion, kCollisionQuestion, kForceQuestion, kTypeQuestion, kContactQuestion };

int32_t QuestionId(Question q)
{
    static const int32_t ids[] = {dcMsgCollisionCull, dcMsgGeometryCollision, dcMsgPhysicsForce, dcMsgContactType,
                                  dcMsgContact};
    static_assert(std::size(ids) == dcOwnerRoutes::kQuestions);
    return ids[q];
}

// How the owner takes the question: found once for the owner and the
// message tables as they stand (a class that binds a message later makes
// every route be found again). route is set for a direct one.
dcOwnerRoutes::Way WayOf(const dcPhysicsGeom* geometry, dcEntity* owner, Question q, dcMessageRoute& route)
{
    using Way = dcOwnerRoutes::Way;
    dcOwnerRoutes* kept = geometry->GetOwnerRoutes();
    const uint32_t generation = dcMessageMap::Generation();
    if (!kept || kept->owner != owner || kept->generation != generation) {
        kept = &geometry->MakeOwnerRoutes();
        *kept = dcOwnerRoutes();
        kept->owner = owner;
        kept->generation = generation;
    }
    Way& way = kept->ways[q];
    if (way == Way::Unknown) {
        const int32_t id = QuestionId(q);
        dcMessageRoute found;
        if (!owner->HandlesMessage(id)) {
            way = Way::None;
        } else if (owner->RouteMessage(id, found)) {
            way = Way::Direct;
            kept->routes[q] = found;
        } else {
            way = Way::Ask;
        }
    }
    route = kept->routes[q];
    return way;
}

// What owner->HandleMessage would do with the question: nothing when no
// class of the owner takes it, the one handler that never declines when
// that is where the lookups end, else the lookups themselves.
bool AskOwner(const dcPhysicsGeom* geometry, dcEntity* owner, Question q, void* payload, int32_t size)
{
    dcMessageRoute route;
    switch (WayOf(geometry, owner, q, route)) {
    case dcOwnerRoutes::Way::None:
        return false;
    case dcOwnerRoutes::Way::Direct:
        return route.handler(route.owner, payload, size, 0);
    default:
        return owner->HandleMessage(QuestionId(q), payload, size, 0);
    }
}

// The cull question: true drops the pair.
bool Culls(dcPhysicsGeom* geometry, dcPhysicsGeom* other)
{
    if (dcCollisionHandler* handler = geometry->GetCollisionHandler())
        return (handler->GetFlags() & dcCollisionHandler::kCull) && handler->Cull(geometry, other);
    dcEntity* owner = geometry->GetOwner();
    if (!owner)
        return false;
    dcCollisionCullMessage message = {geometry, other, 1};
    AskOwner(geometry, owner, kCullQuestion, &message, sizeof(message));
    return message.collide == 0;
}

// The geometry-collision question: true abandons the pair.
bool Abandons(dcPhysicsGeom* geometry, dcPhysicsGeom* other)
{
    if (dcCollisionHandler* handler = geometry->GetCollisionHandler()) {
        return (handler->GetFlags() & dcCollisionHandler::kGeometryCollision)
            && handler->OnGeometryCollision(geometry, other);
    }
    if (dcEntity* owner = geometry->GetOwner()) {
        dcGeometryCollisionMessage message = {geometry, other, 1};
        AskOwner(geometry, owner, kCollisionQuestion, &message, sizeof(message));
    }
    return false;
}

void CollectListener(dcPhysicsGeom* geometry, dcPhysicsGeom* other, std::vector<dcEntity*>& listeners)
{
    if (dcCollisionHandler* handler = geometry->GetCollisionHandler()) {
        if (handler->GetFlags() & dcCollisionHandler::kForceListener) {
            if (dcPhysicsJointForce* force = handler->GetForceListener(geometry, other))
                listeners.push_back(force->GetReceiver());
        }
        return;
    }
    dcEntity* owner = geometry->GetOwner();
    dcMessageRoute route;
    if (owner && WayOf(geometry, owner, kForceQuestion, route) != dcOwnerRoutes::Way::None)
        listeners.push_back(owner);
}

int32_t ContactType(dcPhysicsGeom* geometry, dcPhysicsGeom* other)
{
    if (dcCollisionHandler* handler = geometry->GetCollisionHandler()) {
        if (handler->GetFlags() & dcCollisionHandler::kContactType)
            return handler->GetContactType(geometry, other);
        return 0;
    }
    dcEntity* owner = geometry->GetOwner();
    if (!owner)
        return 0;
    dcContactTypeMessage message = {geometry, other, 0};
    AskOwner(geometry, owner, kTypeQuestion, &message, sizeof(message));
    return message.answer;
}

enum class Reply { Keep, Drop, Stop };

// Shows one contact to one side. sign is -1 for the second geometry, which
// sees the normal the other way round.
Reply AskContact(dcPhysicsGeom* geometry, dcPhysicsGeom* other, dContactGeom& c, float sign, dcVector3& friction,
                 bool& hasFriction)
{
    dcCollisionHandler* handler = geometry->GetCollisionHandler();
    dcEntity* owner = geometry->GetOwner();
    if (handler ? !(handler->GetFlags() & dcCollisionHandler::kContact) : !owner)
        return Reply::Keep;
    dcVector3 position = ToVector(c.pos);
    dcVector3 normal = ToVector(c.normal) * sign;
    float depth = static_cast<float>(c.depth);
    if (handler) {
        if (!handler->OnContact(geometry, other, position, normal, depth))
            return Reply::Drop;
    } else {
        dcContactMessage message = {};
        message.geometry = geometry;
        message.other = other;
        message.body = geometry->GetBody();
        message.otherBody = other->GetBody();
        message.owner = owner;
        message.otherOwner = other->GetOwner();
        message.position = position;
        message.normal = normal;
        message.depth = depth;
        message.frictionDirection = dcVector3Zero;
        message.accept = 1;
        message.goOn = 1;
        if (!AskOwner(geometry, owner, kContactQuestion, &message, sizeof(message)))
            return Reply::Keep;
        if (!message.accept)
            return message.goOn ? Reply::Drop : Reply::Stop;
        position = message.position;
        normal = message.normal;
        depth = message.depth;
        const dcVector3& f = message.frictionDirection;
        if ((f.x != 0.0f || f.y != 0.0f || f.z != 0.0f) && Finite(f)) {
            friction = f;
            hasFriction = true;
        }
    }
    Store(position, c.pos);
    Store(normal * sign, c.normal);
    c.depth = depth;
    return Reply::Keep;
}

} // namespace

void dcPhysicsWorld::BeginPass()
{
    ++m_passDepth;
    dcPhysicsDeferred::Enter();
}

void dcPhysicsWorld::EndPass()
{
    --m_passDepth;
    // The outermost pass of the program applies what was queued meanwhile.
    dcPhysicsDeferred::Leave();
}

dcPhysicsWorld::ContactFrame* dcPhysicsWorld::PushFrame()
{
    if (m_frameDepth == static_cast<int32_t>(m_frames.size()))
        m_frames.push_back(new ContactFrame());
    return m_frames[m_frameDepth++];
}

void dcPhysicsWorld::PopFrame()
{
    --m_frameDepth;
}

void dcPhysicsWorld::Collide()
{
    if (!m_mainSpace)
        return;
    m_stats.geometries = m_mainSpace->GetCount();
    PassContext context = {this, 0};
    BeginPass();
    dSpaceCollide(m_mainSpace->GetODESpace(), &context, PairCallback);
    EndPass();
}

int32_t dcPhysicsWorld::CollideWith(dcPhysicsGeom* geom)
{
    if (!geom || !m_mainSpace)
        return 0;
    PassContext context = {this, 0};
    BeginPass();
    dSpaceCollide2(geom->GetODEGeom(), reinterpret_cast<dGeomID>(m_mainSpace->GetODESpace()), &context,
                   PairCallback);
    EndPass();
    return context.total;
}

bool dcPhysicsCollideGeoms(dcPhysicsWorld* world, dcPhysicsGeom* a, dcPhysicsGeom* b)
{
    if (!a || !b || a == b)
        return false;
    dxGeom* ga = a->GetODEGeom();
    dxGeom* gb = b->GetODEGeom();
    if (!world) {
        // Only whether the two touch: no joints, no messages.
        static dContactGeom buffer[dcPhysicsWorld::kMaxContacts];
        if (!dGeomIsSpace(ga) && !dGeomIsSpace(gb)) {
            if (dcPhysicsTriMesh::TouchesNothing(a) || dcPhysicsTriMesh::TouchesNothing(b))
                return false;
            return dCollide(ga, gb, dcPhysicsWorld::kMaxContacts, buffer, sizeof(dContactGeom)) > 0;
        }
        bool touched = false;
        dSpaceCollide2(ga, gb, &touched, [](void* data, dxGeom* o1, dxGeom* o2) {
            if (o1 != o2 && !dGeomIsSpace(o1) && !dGeomIsSpace(o2)
                && !dcPhysicsTriMesh::TouchesNothing(dcPhysicsGeom::FromODE(o1))
                && !dcPhysicsTriMesh::TouchesNothing(dcPhysicsGeom::FromODE(o2))
                && dCollide(o1, o2, dcPhysicsWorld::kMaxContacts, buffer, sizeof(dContactGeom)) > 0)
                *static_cast<bool*>(data) = true;
        });
        return touched;
    }
    dcPhysicsDeferred::Apply();
    dcPhysicsWorld::PassContext context = {world, 0};
    world->BeginPass();
    context.total += world->NarrowPhase(ga, gb, &context);
    world->EndPass();
    return context.total > 0;
}

void dcPhysicsWorld::PairCallback(void* data, dxGeom* o1, dxGeom* o2)
{
    auto* context = static_cast<PassContext*>(data);
    dcPhysicsWorld* world = context->world;
    if (o1 == o2)
        return;
    ++world->m_stats.pairs;
    dcPhysicsGeom* a = GeomOf(o1);
    dcPhysicsGeom* b = GeomOf(o2);
    // Deleted earlier in this pass (or never ours).
    if (!a || !b)
        return;
    if (!world->PassesFilter(a, b))
        return;
    const uint32_t epoch = dcPhysicsDeferred::Deletions();
    if (Culls(a, b) || !Alive(epoch, o1, a, o2, b))
        return;
    if (Culls(b, a) || !Alive(epoch, o1, a, o2, b))
        return;
    // Both wrappers passed the Alive check: still those of o1 and o2.
    context->total += world->NarrowPhase(o1, o2, a, b, context);
}

bool dcPhysicsWorld::PassesFilter(dcPhysicsGeom* a, dcPhysicsGeom* b) const
{
    const uint32_t fa = a->GetFlags();
    const uint32_t fb = b->GetFlags();
    if ((fa | fb) & dcPhysicsGeom::kSpace)
        return true;
    if (HearsAll(a) && (HearsAll(b) || !Quiet(b)))
        return true;
    if (HearsAll(b) && !Quiet(a))
        return true;
    if (Quiet(a) && Quiet(b) && !HearsAll(a) && !HearsAll(b))
        return false;
    return Awake(a) || Awake(b);
}

int32_t dcPhysicsWorld::NarrowPhase(dxGeom* ga, dxGeom* gb, PassContext* context)
{
    dcPhysicsGeom* a = GeomOf(ga);
    dcPhysicsGeom* b = GeomOf(gb);
    if (!a || !b)
        return 0;
    return NarrowPhase(ga, gb, a, b, context);
}

int32_t dcPhysicsWorld::NarrowPhase(dxGeom* ga, dxGeom* gb, dcPhysicsGeom* a, dcPhysicsGeom* b, PassContext* context)
{
    if ((a->GetFlags() | b->GetFlags()) & dcPhysicsGeom::kSpace) {
        dSpaceCollide2(ga, gb, context, PairCallback);
        return 0;
    }
    ++m_stats.narrowCalls;
    if (dcPhysicsTriMesh::TouchesNothing(a) || dcPhysicsTriMesh::TouchesNothing(b))
        return 0;

    struct FrameScope {
        dcPhysicsWorld* world;
        ContactFrame* frame;
        explicit FrameScope(dcPhysicsWorld* w) : world(w), frame(w->PushFrame()) {}
        ~FrameScope() { world->PopFrame(); }
    } scope(this);
    ContactFrame* frame = scope.frame;

    const uint32_t epoch = dcPhysicsDeferred::Deletions();
    dcPhysicsTriMesh::BeginNarrowCall();
    const int32_t count = dCollide(ga, gb, kMaxContacts, &frame->contacts[0].geom, sizeof(dContact));
    dcPhysicsTriMesh::EndNarrowCall();
    if (count > 0)
        ++m_stats.callsWithContacts;
    KeepContactsInsideBounds(ga, gb, frame->contacts, count);

    dxGeom* pairA = nullptr;
    dxGeom* pairB = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        ++m_stats.contacts;
        dContact& contact = frame->contacts[i];
        dContactGeom& c = contact.geom;
        dxGeom* g1 = c.g1;
        dxGeom* g2 = c.g2;
        const bool samePair = i > 0 && g1 == pairA && g2 == pairB;
        // The previous contact was of this pair and every receiver asked
        // since passed the Alive check: its wrappers are still these.
        if (!samePair) {
            a = GeomOf(g1);
            b = GeomOf(g2);
            // Deleted by a triangle question or an earlier contact's receiver.
            if (!a || !b)
                return count;
        }
        const bool aTold = !Quiet(b) || HearsAll(a);
        const bool bTold = !Quiet(a) || HearsAll(b);

        // The questions about the pair are asked once, at its first contact.
        if (!samePair) {
            // The wrappers' 32-bit masks, read from the library directly.
            const auto categoryA = static_cast<uint32_t>(dGeomGetCategoryBits(a->GetODEGeom()));
            const auto collideA = static_cast<uint32_t>(dGeomGetCollideBits(a->GetODEGeom()));
            const auto categoryB = static_cast<uint32_t>(dGeomGetCategoryBits(b->GetODEGeom()));
            const auto collideB = static_cast<uint32_t>(dGeomGetCollideBits(b->GetODEGeom()));
            if (!(categoryA & collideB) && !(categoryB & collideA))
                return 0;
            frame->listeners.clear();
            if (aTold && Abandons(a, b))
                return 0;
            if (!Alive(epoch, g1, a, g2, b))
                return count;
            if (bTold && Abandons(b, a))
                return 0;
            if (!Alive(epoch, g1, a, g2, b))
                return count;
            if (aTold)
                CollectListener(a, b, frame->listeners);
            if (bTold)
                CollectListener(b, a, frame->listeners);
            if (!Alive(epoch, g1, a, g2, b))
                return count;
            ToSurface(dcPhysicsCombineMaterials(a->GetMaterial(), b->GetMaterial()), contact.surface);
            for (int k = 0; k < 4; ++k)
                contact.fdir1[k] = 0.0;
            pairA = g1;
            pairB = g2;
        } else {
            // The next contact of the same pair starts from the surface and
            // friction direction the previous one ended with, so a direction
            // a receiver gave one contact carries on to those after it.
            const dContact& previous = frame->contacts[i - 1];
            contact.surface = previous.surface;
            for (int k = 0; k < 4; ++k)
                contact.fdir1[k] = previous.fdir1[k];
        }

        dcVector3 friction = dcVector3Zero;
        bool hasFriction = false;
        if (aTold) {
            const Reply reply = AskContact(a, b, c, 1.0f, friction, hasFriction);
            if (!Alive(epoch, g1, a, g2, b) || reply == Reply::Stop)
                return count;
            if (reply == Reply::Drop)
                continue;
        }
        if (bTold) {
            const Reply reply = AskContact(b, a, c, -1.0f, friction, hasFriction);
            if (!Alive(epoch, g1, a, g2, b) || reply == Reply::Stop)
                return count;
            if (reply == Reply::Drop)
                continue;
        }
        if (hasFriction) {
            contact.surface.mode |= dContactFDir1;
            Store(friction, contact.fdir1);
        }

        int32_t typeA = ContactType(a, b);
        if (!Alive(epoch, g1, a, g2, b))
            return count;
        int32_t typeB = ContactType(b, a);
        if (!Alive(epoch, g1, a, g2, b))
            return count;
        if (typeA == 1 && typeB == 1) {
            typeA = 0;
            typeB = 0;
        }

        // Body choice. A body whose wrapper was deleted during the pass
        // takes no part.
        dxBody* m = dGeomGetBody(g1);
        dxBody* n = dGeomGetBody(g2);
        dcPhysicsBody* bodyA = BodyOf(m);
        dcPhysicsBody* bodyB = BodyOf(n);
        if (!bodyA)
            m = nullptr;
        if (!bodyB)
            n = nullptr;
        if (Quiet(a)) {
            if (m)
                dBodyEnable(m);
            n = nullptr;
        }
        if (Quiet(b)) {
            if (n)
                dBodyEnable(n);
            m = nullptr;
        }
        if (typeA == 1 && m) {
            m = nullptr;
            if (n)
                dBodyEnable(n);
        }
        if (typeB == 1 && n) {
            n = nullptr;
            if (m)
                dBodyEnable(m);
        }
        if (!m)
            bodyA = nullptr;
        if (!n)
            bodyB = nullptr;
        const bool split = (bodyA || bodyB) && (!bodyA || bodyA->GetSplit()) && (!bodyB || bodyB->GetSplit());
        if (bodyA && Frozen(bodyA)) {
            bodyA = nullptr;
            m = nullptr;
        }
        if (bodyB && Frozen(bodyB)) {
            bodyB = nullptr;
            n = nullptr;
        }
        if (bodyA && bodyB) {
            if (Immovable(bodyA) && !Immovable(bodyB)) {
                dBodyEnable(n);
                m = nullptr;
                bodyA = nullptr;
            } else if (Immovable(bodyB) && !Immovable(bodyA)) {
                dBodyEnable(m);
                n = nullptr;
                bodyB = nullptr;
            }
        }
        if ((!bodyA && !bodyB) || m == n)
            continue;
        if (!Usable(c)) {
            dcLogger::Info(dcGetLogger(), "dcPhysicsWorld: Dropped a contact with unusable values");
            continue;
        }

        // Joint creation.
        ++m_stats.jointContacts;
        if (!split) {
            if (m_usedRecords >= kMaxContacts)
                continue;
            MakeJoint(contact, m, n, bodyA, bodyB, frame->listeners);
        } else {
            if (m_usedRecords + 2 > kMaxContacts)
                continue;
            c.depth *= 0.5;
            MakeJoint(contact, m, nullptr, bodyA, nullptr, frame->listeners);
            MakeJoint(contact, nullptr, n, nullptr, bodyB, frame->listeners);
        }
    }
    return count;
}

void dcPhysicsWorld::MakeJoint(const dContact& contact, dxBody* m, dxBody* n, dcPhysicsBody* bodyM,
                               dcPhysicsBody* bodyN, const std::vector<dcEntity*>& listeners)
{
    dJointID joint = dJointCreateContact(m_world, m_contactGroup, &contact);
    dJointAttach(joint, m, n);
    dcPhysicsContactJoint& record = m_records[m_usedRecords++];
    record.m_joint = joint;
    // The library makes the first present body its first body, and the
    // feedback follows it.
    record.m_bodyA = m ? bodyM : bodyN;
    record.m_bodyB = m ? bodyN : nullptr;
    record.m_flags = dcPhysicsJoint::kActive;
    record.m_geomA = contact.geom.g1;
    record.m_geomB = contact.geom.g2;
    record.m_surface = FromSurface(contact.surface);
    record.m_frictionDirection = ToVector(contact.fdir1);
    if (!listeners.empty()) {
        // Stored one by one: the library writes the second body's half only
        // when there is one, and a string store of the whole was slower.
        dJointFeedback& feedback = *record.m_feedback;
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            feedback.f1[k] = 0.0;
            feedback.t1[k] = 0.0;
            feedback.f2[k] = 0.0;
            feedback.t2[k] = 0.0;
        }
        dJointSetFeedback(joint, record.m_feedback);
        // One receiver a side at most: copied by hand, where the vector's
        // copy called the library's memmove for a pointer or two.
        std::vector<dcEntity*>& kept = record.m_listeners;
        const size_t n = listeners.size();
        if (n <= 2) {
            kept.resize(n);
            kept[0] = listeners[0];
            if (n == 2)
                kept[1] = listeners[1];
        } else {
            kept = listeners;
        }
    } else {
        record.m_listeners.clear();
    }
}
