#include "engine/core/dcEntity.h"
#include "engine/core/dcEntityGroup.h"
#include "engine/core/dcScene.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const int32_t kPing = dcHashName("dcTestPing");
const int32_t kPong = dcHashName("dcTestPong");
const int32_t kOther = dcHashName("dcTestOther");
const int32_t kUnknown = dcHashName("dcTestNobodyHandlesThis");

using Journal = std::vector<std::string>;

// Handles ping, pong, "dcSceneAdd" and "dcSceneDel"; writes what happens to
// it into a shared journal, and runs a test's action on ping or removal.
class Probe : public dcEntity {
    DC_DECLARE_ENTITY(Probe);

public:
    explicit Probe(std::string tag = "probe", Journal* journal = nullptr, int* deaths = nullptr)
        : tag(std::move(tag)), journal(journal), deaths(deaths)
    {
        DC_MESSAGE(kPing, OnPing);
        DC_MESSAGE(kPong, OnPong);
        DC_MESSAGE(dcMsgSceneAdd, OnSceneAdd);
        DC_MESSAGE(dcMsgSceneDel, OnSceneDel);
    }
    ~Probe() override
    {
        Note("deleted");
        if (deaths)
            ++*deaths;
    }

    std::string tag;
    Journal* journal;
    int* deaths;
    std::function<void(Probe*)> onPing;
    std::function<void(Probe*)> onPong;
    std::function<void(Probe*)> onSceneDel;
    int pings = 0;
    int adds = 0;
    int dels = 0;
    dcEntity* delPayload = nullptr;

private:
    void Note(const char* what)
    {
        if (journal)
            journal->push_back(tag + ":" + what);
    }
    void OnPing(int32_t* counter)
    {
        ++pings;
        Note("ping");
        if (counter)
            ++*counter;
        if (onPing)
            onPing(this); // may delete this: nothing after it
    }
    void OnPong()
    {
        Note("pong");
        if (onPong)
            onPong(this);
    }
    void OnSceneAdd(dcEntity** self)
    {
        EXPECT_EQ(*self, this);
        ++adds;
    }
    void OnSceneDel(dcEntity** self)
    {
        delPayload = *self;
        ++dels;
        if (onSceneDel)
            onSceneDel(this);
    }
};
DC_DEFINE_ENTITY(Probe, dcEntity)

// Handles only kOther: a scene member that broadcasts of ping must pass by.
class Bystander : public dcEntity {
    DC_DECLARE_ENTITY(Bystander);

public:
    Bystander() { DC_MESSAGE(kOther, OnOther); }
    int others = 0;

private:
    void OnOther() { ++others; }
};
DC_DEFINE_ENTITY(Bystander, dcEntity)

// A base whose table binds virtual members, and a derived class with a table
// of its own that lacks them.
class Unit : public dcEntity {
    DC_DECLARE_ENTITY(Unit);

public:
    Unit()
    {
        DC_MESSAGE(kPing, OnPing);
        DC_MESSAGE(kPong, OnPong);
    }
    std::string heard;

protected:
    virtual void OnPing(int32_t*) { heard += "unit-ping "; }
    void OnPong() { heard += "unit-pong "; }
};
DC_DEFINE_ENTITY(Unit, dcEntity)

class Tank : public Unit {
    DC_DECLARE_ENTITY(Tank);

public:
    Tank() { DC_MESSAGE(kOther, OnOther); }

protected:
    void OnPing(int32_t*) override { heard += "tank-ping "; }
    void OnOther() { heard += "tank-other "; }
};
DC_DEFINE_ENTITY(Tank, Unit)

// The simulating form keeps its own name and takes the id of "Tank".
class Tank_S : public Tank {
    DC_DECLARE_ENTITY(Tank_S);

public:
    Tank_S() = default;
};
DC_DEFINE_ENTITY_AS(Tank_S, Tank, "Tank")

// Only ever asked about id 0, so its cache is still the empty entry.
class Untouched : public dcEntity {
    DC_DECLARE_ENTITY(Untouched);

public:
    Untouched() { DC_MESSAGE(kPing, OnPing); }

private:
    void OnPing() {}
};
DC_DEFINE_ENTITY(Untouched, dcEntity)

// Two constructors binding overlapping messages.
class TwoWays : public dcEntity {
    DC_DECLARE_ENTITY(TwoWays);

public:
    TwoWays() { DC_MESSAGE(kPing, OnPing); }
    explicit TwoWays(int)
    {
        DC_MESSAGE(kPing, OnPing);
        DC_MESSAGE(kPong, OnPing);
    }

private:
    void OnPing() {}
};
DC_DEFINE_ENTITY(TwoWays, dcEntity)

// A first constructor binding ping only, a second binding ping and pong:
// pong becomes known to the class after objects of the first kind were asked
// about it.
class LateBinder : public dcEntity {
    DC_DECLARE_ENTITY(LateBinder);

public:
    LateBinder() { DC_MESSAGE(kPing, OnPing); }
    explicit LateBinder(int)
    {
        DC_MESSAGE(kPing, OnPing);
        DC_MESSAGE(kPong, OnPong);
    }
    std::string heard;

private:
    void OnPing() { heard += "ping "; }
    void OnPong() { heard += "pong "; }
};
DC_DEFINE_ENTITY(LateBinder, dcEntity)

// The entity part as second base, behind a polymorphic first base with data,
// so it does not start where the object does.
struct Body {
    virtual ~Body() = default;
    double mass[4] = {1, 2, 3, 4};
};

class Mixed : public Body, public dcEntity {
    DC_DECLARE_ENTITY(Mixed);

public:
    Mixed()
    {
        DC_MESSAGE(kPing, OnRecord);
        DC_MESSAGE_FUNCTION(kPong, &Mixed::PongHandler);
    }

    const void* recordSelf = nullptr;
    const void* recordPayload = nullptr;
    int32_t recordSize = -1;
    int32_t recordExtra = -1;
    const void* pongOwner = nullptr;

private:
    void OnRecord(const char* payload, int32_t size, int32_t extra)
    {
        recordSelf = this;
        recordPayload = payload;
        recordSize = size;
        recordExtra = extra;
    }
    static bool PongHandler(void* owner, void*, int32_t, int32_t)
    {
        static_cast<Mixed*>(owner)->pongOwner = owner;
        return true;
    }
};
DC_DEFINE_ENTITY(Mixed, dcEntity)

// Answers only the queries it can: a ping whose number is not positive is
// declined, so the base's table gets it.
class Picky : public Unit {
    DC_DECLARE_ENTITY(Picky);

public:
    Picky() { DC_MESSAGE(kOther, OnQuery); }
    int asked = 0;

private:
    dcHandled OnQuery(int32_t* number)
    {
        ++asked;
        return *number > 0 ? dcHandled::Yes : dcHandled::No;
    }
};
DC_DEFINE_ENTITY(Picky, Unit)

// Hands out ids from 3 like the network scenes.
// A base that takes ping, a class over it that may decline ping, and one
// that binds ping itself only through its second constructor.
class Layer0 : public dcEntity {
    DC_DECLARE_ENTITY(Layer0);

public:
    Layer0() { DC_MESSAGE(kPing, OnPing); }
    std::string heard;

private:
    void OnPing(int32_t*) { heard += "base "; }
};
DC_DEFINE_ENTITY(Layer0, dcEntity)

class Declining : public Layer0 {
    DC_DECLARE_ENTITY(Declining);

public:
    Declining() { DC_MESSAGE(kPing, OnMaybe); }

private:
    dcHandled OnMaybe(int32_t* number)
    {
        heard += "maybe ";
        return *number > 0 ? dcHandled::Yes : dcHandled::No;
    }
};
DC_DEFINE_ENTITY(Declining, Layer0)

class BindsLater : public Layer0 {
    DC_DECLARE_ENTITY(BindsLater);

public:
    BindsLater() = default;
    explicit BindsLater(int) { DC_MESSAGE(kPing, OnOwn); }

private:
    void OnOwn() { heard += "own "; }
};
DC_DEFINE_ENTITY(BindsLater, Layer0)

class TestScene : public dcScene {
public:
    TestScene() { m_nextId = 3; }
    uint32_t NextId() override { return m_nextId++; }
};

// Writes the listener calls it gets into a journal.
class RecordingListener : public dcSceneListener {
public:
    explicit RecordingListener(Journal* journal) : journal(journal) {}
    void OnAdd(dcEntity* e) override { journal->push_back("add " + std::to_string(e->GetInstanceId())); }
    void OnRemove(dcEntity* e) override { journal->push_back("remove " + std::to_string(e->GetInstanceId())); }
    void OnDestroy(dcEntity* e) override { journal->push_back("destroy " + std::to_string(e->GetInstanceId())); }
    void Clear() override { journal->push_back("clear"); }
    Journal* journal;
};

struct SceneTest : ::testing::Test {
    TestScene scene;
    fixtures::LogCapture log{1};
    Journal journal;
    int deaths = 0;

    Probe* NewProbe(const std::string& tag) { return new Probe(tag, &journal, &deaths); }
};

// ---- message maps -------------------------------------------------------

TEST(MessageMap, LookupFallsBackToTheBaseTable)
{
    Tank tank;
    int32_t n = 0;
    EXPECT_TRUE(tank.HandlesMessage(kPing));
    EXPECT_TRUE(tank.HandlesMessage(kOther));
    EXPECT_FALSE(tank.HandlesMessage(kUnknown));
    // The base's entry reaches the override of the virtual member.
    EXPECT_TRUE(tank.HandleMessage(kPing, &n, 1, 0));
    EXPECT_TRUE(tank.HandleMessage(kPong, nullptr, 0, 0));
    EXPECT_TRUE(tank.HandleMessage(kOther, nullptr, 0, 0));
    EXPECT_FALSE(tank.HandleMessage(kUnknown, nullptr, 0, 0));
    EXPECT_EQ(tank.heard, "tank-ping unit-pong tank-other ");

    Unit unit;
    EXPECT_FALSE(unit.HandlesMessage(kOther));
    EXPECT_FALSE(unit.HandleMessage(kOther, nullptr, 0, 0));
    unit.HandleMessage(kPing, &n, 1, 0);
    EXPECT_EQ(unit.heard, "unit-ping ");
    // Each class keeps its own table.
    EXPECT_EQ(Unit::s_messageMap.Count(), 2);
    EXPECT_EQ(Tank::s_messageMap.Count(), 1);
}

TEST(MessageMap, AHandlerMayDeclineAndTheMessageCountsAsNotHandled)
{
    Picky picky;
    int32_t yes = 1, no = 0;
    EXPECT_TRUE(picky.HandlesMessage(kOther));
    EXPECT_TRUE(picky.HandleMessage(kOther, &yes, 4, 0));
    EXPECT_FALSE(picky.HandleMessage(kOther, &no, 4, 0));
    EXPECT_EQ(picky.asked, 2);
    // Members that return nothing still handle what they are bound to.
    EXPECT_TRUE(picky.HandleMessage(kPong, nullptr, 0, 0));
}

TEST(MessageMap, ClassIdentity)
{
    Tank tank;
    Tank_S server;
    EXPECT_STREQ(tank.GetClassName().c_str(), "Tank");
    EXPECT_EQ(tank.GetClassId(), dcHashName("Tank"));
    EXPECT_STREQ(server.GetClassName().c_str(), "Tank_S");
    EXPECT_EQ(server.GetClassId(), dcHashName("Tank"));
    // A new handle to the static name.
    dcString name = tank.GetClassName();
    EXPECT_TRUE(name.SharesRecordWith(Tank::s_classInfo.name));
    EXPECT_TRUE(server.HandlesMessage(kPing));
}

TEST(MessageMap, IdZeroNeverMatchesTheEmptyCache)
{
    // A network record may claim any id; 0 must not reach the empty entry.
    Untouched u;
    EXPECT_FALSE(u.HandlesMessage(0));
    EXPECT_FALSE(u.HandleMessage(0, nullptr, 0, 0));
    EXPECT_TRUE(u.HandleMessage(kPing, nullptr, 0, 0));
}

TEST(MessageMap, TableIsFilledOnceInRegistrationOrder)
{
    for (int i = 0; i < 3; ++i) {
        TwoWays b(1);
        TwoWays c;
    }
    // The second constructor's ping is not added again.
    ASSERT_EQ(TwoWays::s_messageMap.Count(), 2);
    EXPECT_EQ(TwoWays::s_messageMap.Entry(0).id, kPing);
    EXPECT_EQ(TwoWays::s_messageMap.Entry(1).id, kPong);
}

TEST(MessageMap, AnswersStayRightWhenAskedAgainAndWhenAMessageIsBoundLater)
{
    // Bound and unbound ids asked in turn, more of them than the map keeps
    // answers for, and each asked again: every answer is the table's.
    const int32_t bound[] = {kPing, kPong, dcMsgSceneAdd, dcMsgSceneDel};
    Probe probe;
    for (int round = 0; round < 3; ++round) {
        for (int32_t i = 0; i < 12; ++i) {
            const int32_t unknown = dcHashName(("dcTestUnbound" + std::to_string(i)).c_str());
            EXPECT_FALSE(probe.HandlesMessage(unknown)) << i;
            EXPECT_FALSE(probe.HandleMessage(unknown, nullptr, 0, 0)) << i;
            EXPECT_TRUE(probe.HandlesMessage(bound[i % 4])) << i;
        }
    }

    // A miss kept for pong must not hide the handler bound afterwards.
    LateBinder first;
    EXPECT_FALSE(first.HandlesMessage(kPong));
    EXPECT_FALSE(first.HandleMessage(kPong, nullptr, 0, 0));
    LateBinder second(1);
    EXPECT_TRUE(first.HandlesMessage(kPong));
    EXPECT_TRUE(second.HandleMessage(kPong, nullptr, 0, 0));
    EXPECT_TRUE(first.HandleMessage(kPing, nullptr, 0, 0));
    EXPECT_EQ(second.heard, "pong ");
    EXPECT_EQ(first.heard, "ping ");
}

TEST(MessageMap, EntityPartAsSecondBaseReachesTheWholeObject)
{
    Mixed m;
    dcEntity* part = &m;
    ASSERT_NE(static_cast<void*>(part), static_cast<void*>(&m));

    char record[12] = {};
    EXPECT_TRUE(part->HandleMessage(kPing, record, 12, 7));
    EXPECT_EQ(m.recordSelf, &m);
    EXPECT_EQ(m.recordPayload, record);
    EXPECT_EQ(m.recordSize, 12);
    EXPECT_EQ(m.recordExtra, 7);
    EXPECT_TRUE(part->HandleMessage(kPong, nullptr, 0, 0));
    EXPECT_EQ(m.pongOwner, &m);

    // The same through a scene, which only knows the entity part.
    TestScene scene;
    scene.Add(&m);
    m.recordSelf = nullptr;
    EXPECT_EQ(scene.Broadcast(kPing, record, 12, 0), 1);
    EXPECT_EQ(m.recordSelf, &m);
    EXPECT_EQ(m.mass[3], 4.0);
}

// ---- registry -----------------------------------------------------------

TEST_F(SceneTest, EnteringTheScene)
{
    RecordingListener listener(&journal);
    scene.AddListener(&listener);
    Probe a, b, c, d;

    EXPECT_TRUE(scene.Add(&a));
    EXPECT_TRUE(scene.Add(&b));
    EXPECT_TRUE(scene.AddWithId(&c, 40));
    EXPECT_TRUE(scene.Insert(&d, 50));
    EXPECT_EQ(a.GetInstanceId(), 3);
    EXPECT_EQ(b.GetInstanceId(), 4);
    EXPECT_EQ(c.GetInstanceId(), 40);
    EXPECT_EQ(scene.GetNextId(), 51u);
    EXPECT_EQ(d.GetScene(), &scene);
    EXPECT_EQ(scene.Find(40), &c);
    EXPECT_EQ(scene.Count(), 4);

    // Add and AddWithId announce; Insert leaves that to dcSendSceneAdd.
    EXPECT_EQ(a.adds + b.adds + c.adds, 3);
    EXPECT_EQ(d.adds, 0);
    dcSendSceneAdd(&d);
    EXPECT_EQ(d.adds, 1);
    EXPECT_EQ(journal, (Journal{"clear", "add 3", "add 4", "add 40", "add 50"}));
    EXPECT_EQ(scene.Find(0), nullptr);
    EXPECT_EQ(scene.Find(41), nullptr);
}

TEST_F(SceneTest, NextIdFollowsEveryInsertedId)
{
    struct Case {
        int32_t id;
        uint32_t nextAfter;
    };
    // 57 raises it, 5 does not; the last unsigned id would wrap it to 0; a
    // derived id (a horn's) leaves it.
    const Case cases[] = {{57, 58u},
                          {0x40000039, 58u},
                          {0x7FFFFFFF, 58u},
                          {5, 58u},
                          {static_cast<int32_t>(0x80000005u), 0x80000006u},
                          {-1, 0x80000006u}};
    Probe probes[6];
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(cases[i].id);
        ASSERT_TRUE(scene.Insert(&probes[i], cases[i].id));
        EXPECT_EQ(scene.GetNextId(), cases[i].nextAfter);
    }
}

TEST_F(SceneTest, RemoveKeepsTheEntityAndItsId)
{
    struct Case {
        int32_t id;
        int32_t idAfter;
    };
    const Case cases[] = {{9, 9}, {static_cast<int32_t>(0x80000009u), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        journal.clear();
        RecordingListener listener(&journal);
        scene.AddListener(&listener);
        Probe p;
        ASSERT_TRUE(scene.AddWithId(&p, c.id));

        scene.Remove(&p);
        EXPECT_EQ(p.dels, 1);
        EXPECT_EQ(p.delPayload, &p);
        EXPECT_EQ(p.GetScene(), nullptr);
        EXPECT_EQ(p.GetInstanceId(), c.idAfter);
        EXPECT_EQ(scene.Find(c.id), nullptr);
        EXPECT_EQ(scene.Count(), 0);
        EXPECT_EQ(journal.back(), "remove " + std::to_string(c.id));

        // It may come back.
        EXPECT_TRUE(scene.Insert(&p, 12));
        scene.Remove(&p);
    }
    EXPECT_EQ(deaths, 0);
}

TEST_F(SceneTest, RemoveSelfLeavesTheSceneAlive)
{
    Probe p;
    p.RemoveSelf(); // in no scene: nothing
    EXPECT_EQ(p.dels, 0);
    ASSERT_TRUE(scene.AddWithId(&p, 21));
    p.RemoveSelf();
    EXPECT_EQ(p.dels, 1);
    EXPECT_EQ(p.GetScene(), nullptr);
    EXPECT_EQ(scene.Find(21), nullptr);
    EXPECT_EQ(deaths, 0);
}

TEST_F(SceneTest, TakenIdIsRefused)
{
    RecordingListener listener(&journal);
    scene.AddListener(&listener);
    Probe first("first"), second("second");
    ASSERT_TRUE(scene.AddWithId(&first, 7));

    EXPECT_FALSE(scene.AddWithId(&second, 7));
    EXPECT_FALSE(scene.Insert(&second, 7));
    EXPECT_FALSE(scene.Insert(&first, 7));
    EXPECT_EQ(scene.Find(7), &first);
    EXPECT_EQ(second.GetScene(), nullptr);
    EXPECT_EQ(second.GetInstanceId(), 0);
    EXPECT_EQ(second.adds, 0);
    EXPECT_EQ(journal, (Journal{"clear", "add 7"}));
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Lines()[0], "dcScene: Instance id 7 is already taken by Probe");

    // Removing the refused entity must not take the other's entry.
    scene.Remove(&second);
    EXPECT_EQ(scene.Find(7), &first);
}

TEST_F(SceneTest, RemoveLeavesEntitiesOfOtherScenesAlone)
{
    TestScene other;
    Probe* p = NewProbe("p");
    other.AddWithId(p, 7);

    scene.Remove(p);
    EXPECT_EQ(p->dels, 0);
    EXPECT_EQ(p->GetScene(), &other);
    EXPECT_EQ(other.Find(7), p);
    // Deleting it still takes it out of its own scene, which would otherwise
    // keep a freed entity.
    delete p;
    EXPECT_EQ(other.Count(), 0);
    EXPECT_EQ(other.Broadcast(kPing, nullptr, 0, 0), 0);

    // An entity in a scene does not enter a second time, here or elsewhere:
    // its deletion would free one entry and leave the other.
    Probe* twice = NewProbe("twice");
    ASSERT_TRUE(other.AddWithId(twice, 8));
    EXPECT_FALSE(scene.AddWithId(twice, 9));
    EXPECT_FALSE(other.Add(twice));
    EXPECT_EQ(twice->adds, 1);
    EXPECT_EQ(twice->GetScene(), &other);
    EXPECT_EQ(scene.Count(), 0);
    EXPECT_EQ(other.Count(), 1);
    EXPECT_EQ(log.Lines().back(), "dcScene: Probe is already in a scene and cannot be inserted");
    delete twice;
    EXPECT_EQ(other.Count(), 0);

    // Nor is an entity that left already told twice.
    Probe q;
    scene.Add(&q);
    scene.Remove(&q);
    scene.Remove(&q);
    EXPECT_EQ(q.dels, 1);
}

// ---- broadcasts and deferred deletion ----------------------------------

TEST_F(SceneTest, BroadcastReachesHandlersInUnsignedIdOrder)
{
    Bystander idle;
    scene.Insert(&idle, 1);
    int32_t counter = 0;
    EXPECT_EQ(scene.Broadcast(kPing, &counter, 1, 0), 0);

    Probe* high = NewProbe("high");
    Probe* low = NewProbe("low");
    scene.Insert(high, -5); // 0xFFFFFFFB: last
    scene.Insert(low, 10);
    EXPECT_EQ(scene.Broadcast(kPing, &counter, 1, 0), 2);
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(idle.others, 0);
    EXPECT_EQ(journal, (Journal{"low:ping", "high:ping"}));
    EXPECT_EQ(scene.Broadcast(kOther, nullptr, 0, 0), 1);
    delete high;
    delete low;
}

TEST_F(SceneTest, DestroyedDuringBroadcastIsDeletedOnceWhenTheOutermostEnds)
{
    Probe* killer = NewProbe("killer");
    Probe* victim = NewProbe("victim");
    Probe* nested = NewProbe("nested");
    scene.Add(killer);
    scene.Add(victim);
    scene.Add(nested);

    killer->onPing = [&](Probe*) {
        victim->Destroy();
        victim->Destroy();
        scene.DestroyById(victim->GetInstanceId());
        // A nested broadcast ends at depth 1 and must not delete.
        scene.Broadcast(kPong, nullptr, 0, 0);
        EXPECT_EQ(deaths, 0);
    };
    nested->onPong = [&](Probe*) { victim->Destroy(); };

    EXPECT_EQ(scene.Broadcast(kPing, nullptr, 0, 0), 3);
    EXPECT_EQ(deaths, 1);
    // Taken out at once and announced once; still alive for its turn.
    EXPECT_EQ(journal, (Journal{"killer:ping", "killer:pong", "nested:pong", "victim:ping", "nested:ping",
                                "victim:deleted"}));
    EXPECT_EQ(scene.Count(), 2);
    EXPECT_EQ(scene.PendingCount(), 0);

    killer->onPing = nullptr;
    scene.Broadcast(kPing, nullptr, 0, 0);
    EXPECT_EQ(deaths, 1);
    delete killer;
    delete nested;
}

TEST_F(SceneTest, DestroyOutsideBroadcastWaitsForTheNextOne)
{
    Probe* p = NewProbe("p");
    scene.Add(p);
    const int32_t id = p->GetInstanceId();

    scene.DestroyById(0);
    scene.DestroyById(id + 1);
    EXPECT_EQ(scene.PendingCount(), 0);

    scene.DestroyById(id);
    p->Destroy();
    EXPECT_EQ(p->dels, 1);
    EXPECT_EQ(scene.Find(id), nullptr);
    EXPECT_EQ(p->GetScene(), &scene);
    EXPECT_EQ(scene.PendingCount(), 1);
    // A destroyed entity cannot come back, nor be removed a second time.
    EXPECT_FALSE(scene.AddWithId(p, 99));
    scene.Remove(p);
    EXPECT_EQ(p->GetScene(), &scene);
    EXPECT_EQ(deaths, 0);

    scene.Broadcast(kUnknown, nullptr, 0, 0);
    EXPECT_EQ(deaths, 1);

    // Outside any scene Destroy deletes at once.
    NewProbe("loose")->Destroy();
    EXPECT_EQ(deaths, 2);
}

TEST_F(SceneTest, EntitiesChangingDuringBroadcast)
{
    Probe* first = NewProbe("first");
    Probe* removed = NewProbe("removed");
    Probe* deleted = NewProbe("deleted");
    Probe* pending = NewProbe("pending");
    scene.Add(first);
    scene.Add(removed);
    scene.Add(deleted);
    scene.Add(pending);
    Probe* late = nullptr;

    first->onPing = [&](Probe*) {
        late = NewProbe("late");
        scene.Add(late);
        scene.Remove(removed);
        pending->Destroy();
        delete deleted; // outright: must not be called afterwards
    };
    EXPECT_EQ(scene.Broadcast(kPing, nullptr, 0, 0), 3);
    EXPECT_EQ(journal, (Journal{"first:ping", "deleted:deleted", "removed:ping", "pending:ping", "pending:deleted"}));

    first->onPing = nullptr;
    // Destroyed, then deleted outright before the flush: deleted once.
    Probe* twice = NewProbe("twice");
    scene.Add(twice);
    twice->Destroy();
    delete twice;
    EXPECT_EQ(scene.PendingCount(), 0);

    journal.clear();
    scene.Broadcast(kPing, nullptr, 0, 0);
    EXPECT_EQ(journal, (Journal{"first:ping", "late:ping"}));
    EXPECT_EQ(deaths, 3);
    delete first;
    delete removed;
    delete late;
}

TEST_F(SceneTest, EntityDestroyingItselfWhenRemoved)
{
    Probe* p = NewProbe("p");
    scene.Add(p);
    p->onSceneDel = [](Probe* self) { self->Destroy(); };
    scene.Remove(p);
    EXPECT_EQ(scene.Count(), 0);
    EXPECT_EQ(scene.PendingCount(), 1);
    EXPECT_EQ(p->GetScene(), &scene);
    p->Destroy();
    scene.Broadcast(kPing, nullptr, 0, 0);
    EXPECT_EQ(deaths, 1);
}

// ---- groups and listeners -----------------------------------------------

TEST_F(SceneTest, GroupKeepsEntitiesHandlingAnyOfItsMessages)
{
    Probe a("a", &journal), b("b", &journal);
    Bystander idle;
    scene.Add(&a);
    scene.Add(&idle);

    dcEntityGroup group;
    group.AddMessage(kPing);
    group.AddMessage(kPong); // a handles both: once
    scene.AddListener(&group);
    scene.Add(&b);
    ASSERT_EQ(group.Count(), 2);
    EXPECT_EQ(group.Member(0), &a);
    EXPECT_EQ(group.Member(1), &b);

    // A new id refills an attached group.
    group.AddMessage(kOther);
    EXPECT_EQ(group.Count(), 3);
    EXPECT_EQ(group.Broadcast(kPing, nullptr, 0, 0), 2);
    EXPECT_EQ(journal, (Journal{"a:ping", "b:ping"}));

    scene.Remove(&a);
    EXPECT_EQ(group.Count(), 2);
    {
        Probe c;
        scene.Add(&c);
        EXPECT_EQ(group.Count(), 3);
    } // deleted outright: OnDestroy
    EXPECT_EQ(group.Count(), 2);
    EXPECT_EQ(group.Member(0), &idle);
    EXPECT_EQ(scene.Broadcast(kPing, nullptr, 0, 0), 1);
}

TEST_F(SceneTest, GroupBroadcastWithMembersChanging)
{
    dcEntityGroup group;
    group.AddMessage(kPing);
    scene.AddListener(&group);
    Probe* first = NewProbe("first");
    Probe* destroyed = NewProbe("destroyed");
    Probe* deleted = NewProbe("deleted");
    scene.Add(first);
    scene.Add(destroyed);
    scene.Add(deleted);
    Probe* late = nullptr;
    first->onPing = [&](Probe*) {
        late = NewProbe("late");
        scene.Add(late);
        destroyed->Destroy();
        delete deleted;
    };
    EXPECT_EQ(group.Broadcast(kPing, nullptr, 0, 0), 2);
    // The group does not flush: the destroyed one waits for the scene.
    EXPECT_EQ(journal, (Journal{"first:ping", "deleted:deleted", "destroyed:ping"}));
    EXPECT_EQ(group.Count(), 2);
    scene.Broadcast(kUnknown, nullptr, 0, 0);
    EXPECT_EQ(deaths, 2);
    delete first;
    delete late;
    EXPECT_EQ(group.Count(), 0);
}

// The group's first message goes straight to each member's handler: it must
// still reach what HandleMessage would, for a handler that may decline, for
// an entity part that is not the object's start, for a class that binds the
// message after its member joined, and for the group's other messages.
TEST_F(SceneTest, GroupBroadcastReachesWhatHandleMessageWould)
{
    dcEntityGroup group;
    group.AddMessage(kPing);
    group.AddMessage(kPong);
    scene.AddListener(&group);
    Declining declining;
    Mixed mixed;
    BindsLater later;
    scene.Add(&declining);
    scene.Add(&mixed);
    scene.Add(&later);
    ASSERT_EQ(group.Count(), 3);

    int32_t number = 1;
    EXPECT_EQ(group.Broadcast(kPing, &number, sizeof(number), 7), 3);
    EXPECT_EQ(declining.heard, "maybe ");
    EXPECT_EQ(mixed.recordSelf, static_cast<const void*>(&mixed)) << "the whole object, not its entity part";
    EXPECT_EQ(mixed.recordPayload, static_cast<const void*>(&number));
    EXPECT_EQ(mixed.recordSize, static_cast<int32_t>(sizeof(number)));
    EXPECT_EQ(mixed.recordExtra, 7);
    EXPECT_EQ(later.heard, "base ");

    number = 0;
    EXPECT_EQ(group.Broadcast(kPing, &number, sizeof(number), 0), 3);
    EXPECT_EQ(declining.heard, "maybe maybe base ") << "declined: the base's handler takes it";

    // The class binds ping of its own now: its member that joined before
    // hears it there, as HandleMessage sends it.
    BindsLater binding(1);
    later.heard.clear();
    EXPECT_TRUE(later.HandleMessage(kPing, &number, sizeof(number), 0));
    EXPECT_EQ(later.heard, "own ");
    later.heard.clear();
    group.Broadcast(kPing, &number, sizeof(number), 0);
    EXPECT_EQ(later.heard, "own ") << "the broadcast follows the class's new binding";

    // The group's second message takes the ordinary way.
    EXPECT_EQ(group.Broadcast(kPong, nullptr, 0, 0), 1);
    EXPECT_EQ(mixed.pongOwner, static_cast<const void*>(&mixed));
    scene.Remove(&declining);
    scene.Remove(&mixed);
    scene.Remove(&later);
    EXPECT_EQ(group.Count(), 0);
}

TEST_F(SceneTest, ListenersAndScenesOutliveEachOther)
{
    Probe p;
    scene.Add(&p);
    {
        dcEntityGroup group;
        group.AddMessage(kPing);
        scene.AddListener(&group);
        EXPECT_EQ(scene.ListenerCount(), 1);
    }
    EXPECT_EQ(scene.ListenerCount(), 0);
    Probe late;
    scene.Add(&late); // would call the deleted group

    // A scene deleted first detaches what it holds and deletes what was
    // destroyed in it.
    dcEntityGroup group;
    Probe kept;
    Probe* pending = NewProbe("pending");
    {
        TestScene inner;
        inner.AddListener(&group);
        inner.Add(&kept);
        inner.Add(pending);
        pending->Destroy();
    }
    EXPECT_EQ(group.GetScene(), nullptr);
    EXPECT_EQ(kept.GetScene(), nullptr);
    EXPECT_EQ(deaths, 1);
}

TEST_F(SceneTest, MoveAllToKeepsIdsAndListeners)
{
    Journal moved, dropped;
    RecordingListener mine(&moved), theirs(&dropped);
    TestScene other;
    other.AddListener(&theirs);
    Probe clash;
    other.Insert(&clash, 4);

    scene.AddListener(&mine);
    Probe a, b, c;
    scene.Add(&a);           // 3
    scene.Add(&b);           // 4: taken in the other scene
    scene.AddWithId(&c, 20); // next 21
    Probe* pending = NewProbe("pending");
    scene.Add(pending);
    pending->Destroy();

    scene.MoveAllTo(&other);
    EXPECT_EQ(other.Find(3), &a);
    EXPECT_EQ(other.Find(20), &c);
    EXPECT_EQ(other.Find(4), &clash);
    EXPECT_EQ(a.GetScene(), &other);
    EXPECT_EQ(c.GetInstanceId(), 20);
    EXPECT_EQ(a.adds, 1); // no second "dcSceneAdd"
    // The dropped listener forgets what it will hear no more of.
    EXPECT_EQ(dropped, (Journal{"clear", "add 4", "add 3", "add 20", "clear"}));
    EXPECT_EQ(log.Lines().at(0), "dcScene: Instance id 4 is already taken by Probe");
    EXPECT_EQ(scene.Find(4), &b);
    EXPECT_EQ(scene.Count(), 1);
    EXPECT_EQ(other.GetNextId(), 22u);

    EXPECT_EQ(scene.ListenerCount(), 0);
    EXPECT_EQ(other.ListenerCount(), 1);
    EXPECT_EQ(mine.GetScene(), &other);
    EXPECT_EQ(theirs.GetScene(), nullptr);
    Probe d;
    other.Add(&d);
    EXPECT_EQ(d.GetInstanceId(), 22);
    EXPECT_EQ(moved.back(), "add 22");

    // The moved listener let go of the entity that stayed behind and took
    // in the one the other scene already held.
    EXPECT_EQ(moved, (Journal{"clear", "add 3", "add 4", "add 20", "add 21", "remove 21", "remove 4", "add 4",
                             "add 22"}));

    // The pending deletion stayed behind.
    EXPECT_EQ(scene.PendingCount(), 1);
    other.Broadcast(kPing, nullptr, 0, 0);
    EXPECT_EQ(deaths, 0);
    scene.Broadcast(kPing, nullptr, 0, 0);
    EXPECT_EQ(deaths, 1);
}

TEST_F(SceneTest, MovedGroupHoldsExactlyTheOtherScenesEntities)
{
    TestScene other;
    Probe* clash = NewProbe("clash");
    Probe* resident = NewProbe("resident");
    other.Insert(clash, 4);
    other.Insert(resident, 30);

    dcEntityGroup group;
    group.AddMessage(kPing);
    scene.AddListener(&group);
    Probe* a = NewProbe("a");
    Probe* stays = NewProbe("stays");
    scene.Insert(a, 3);
    scene.Insert(stays, 4); // taken in the other scene: stays here

    scene.MoveAllTo(&other);
    ASSERT_EQ(group.Count(), 3);
    EXPECT_EQ(group.Member(0), a);
    EXPECT_EQ(group.Member(1), clash);
    EXPECT_EQ(group.Member(2), resident);

    // The one left behind goes without the group holding on to it.
    delete stays;
    EXPECT_EQ(group.Broadcast(kPing, nullptr, 0, 0), 3);
    EXPECT_EQ(journal, (Journal{"stays:deleted", "a:ping", "clash:ping", "resident:ping"}));
    delete a;
    delete clash;
    delete resident;
    EXPECT_EQ(group.Count(), 0);
}

TEST_F(SceneTest, DumpEntitiesCountsClassesInOrderOfFirstAppearance)
{
    Probe cars[3];
    Bystander player;
    scene.Insert(&cars[0], 5);
    scene.Insert(&player, 4);
    scene.Insert(&cars[1], 6);
    scene.Insert(&cars[2], 10);
    scene.DumpEntities();
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                                  "^1EntityDump list (4 entities active)",
                                  "^1EntityDump stats (2 types active)",
                                  "EntityType: Name = Bystander",
                                  "EntityType: Count = 1",
                                  "",
                                  "EntityType: Name = Probe",
                                  "EntityType: Count = 3",
                                  "",
                                  "^1EntityDump complete (4 entities active) (2 types active)",
                              }));
}

} // namespace
