// The per-class table that binds message ids to handlers. Every class that
// receives messages owns one (static); its constructors fill it on the first
// construction, and its dcEntity lookups search it, then its base's.
#pragma once

#include "engine/core/dcArray.h"

#include <atomic>
#include <cstdint>
#include <type_traits>

// Receives the whole object (not its dcEntity part), the payload, the size the
// sender stated and the extra value (the sending client's id on a host);
// false when the object declines the message after all (a query it cannot
// answer), so the sender counts it as not handled.
using dcMessageHandler = bool (*)(void* owner, void* payload, int32_t size, int32_t extra);

// What a member returns to decline a message it is bound to; members that
// return anything else always count as handling it.
enum class dcHandled : bool { No = false, Yes = true };

struct dcMessageEntry {
    int32_t id;
    dcMessageHandler handler;
    // The handler never declines (its member returns no dcHandled).
    bool always = false;
};

// Where a message goes in an entity: the handler and the object it takes.
// Only for a handler that never declines, so that calling it is all that
// HandleMessage would do.
struct dcMessageRoute {
    dcMessageHandler handler = nullptr;
    void* owner = nullptr;
};

class dcMessageMap {
public:
    // Constant-initialised, so a map is usable even by objects made while
    // other modules still run their static initialisers.
    constexpr dcMessageMap() = default;
    dcMessageMap(const dcMessageMap&) = delete;
    dcMessageMap& operator=(const dcMessageMap&) = delete;

    // Appends {id, handler} unless `registered` says it already happened.
    // The flag is tested before the registration lock is taken, so every
    // construction after the first costs one load.
    void Register(std::atomic<bool>& registered, int32_t id, dcMessageHandler handler, bool always = false)
    {
        if (!registered.load(std::memory_order_acquire))
            RegisterLocked(registered, id, handler, always);
    }

    // This class's table only; the caller falls back to the base class.
    bool Handles(int32_t id) const { return Find(id) != nullptr; }

    // Calls the handler bound to id with owner; false when this class's table
    // has none.
    bool Dispatch(void* owner, int32_t id, void* payload, int32_t size, int32_t extra) const
    {
        // Copied first: the handler may send messages that move the cache.
        const dcMessageHandler handler = Find(id);
        return handler && handler(owner, payload, size, extra);
    }

    // This class's table only: false when it has no handler for id. The
    // handler is the one Dispatch calls; always says it never declines.
    bool Route(int32_t id, dcMessageHandler& handler, bool& always) const;
    // Counts the entries added to every class's table: a route found before
    // a class bound a message later may no longer be HandleMessage's.
    static uint32_t Generation() { return s_generation.load(std::memory_order_acquire); }

    int32_t Count() const { return m_table.Count(); }
    const dcMessageEntry& Entry(int32_t i) const { return m_table[i]; }

private:
    static constexpr int32_t kRecentSlots = 8;
    static int32_t Slot(int32_t id)
    {
        const auto u = static_cast<uint32_t>(id);
        return static_cast<int32_t>((u ^ (u >> 8) ^ (u >> 16)) & (kRecentSlots - 1));
    }
    // The handler bound to id in this table, or null.
    dcMessageHandler Find(int32_t id) const
    {
        const dcMessageEntry recent = m_recent[Slot(id)];
        if (recent.id == id)
            return recent.handler;
        if (!(m_idBits.load(std::memory_order_relaxed) & IdBit(id)))
            return nullptr;
        return Search(id);
    }
    // Message ids are name hashes, so their low bits spread evenly.
    static constexpr uint64_t IdBit(int32_t id) { return uint64_t{1} << (static_cast<uint32_t>(id) & 63u); }
    void RegisterLocked(std::atomic<bool>& registered, int32_t id, dcMessageHandler handler, bool always);
    // Linear search from the start; the answer, found or not, becomes the
    // id's recent entry.
    dcMessageHandler Search(int32_t id) const;

    static inline std::atomic<uint32_t> s_generation{0};
    dcArray<dcMessageEntry> m_table;
    // One bit per id in the table, by IdBit: most messages a class does not
    // handle (every entity hears "dcSceneAdd", a node's base class its
    // load) are turned away without a search.
    std::atomic<uint64_t> m_idBits{0};
    // The last answers, by the id's slot, shared by both lookups so that the
    // HandleMessage that follows a successful HandlesMessage finds it at
    // once. Misses are kept as a null handler: a class asked in turn about
    // the collision pass's messages it does not take (and its bases about
    // those it does) searches its table once, not at every contact. Copies
    // rather than pointers into the table, which moves when it grows; a
    // registration forgets them all. They start empty {0, none}: no message
    // has id 0, and a record claiming 0 must not reach a handler.
    mutable dcMessageEntry m_recent[kRecentSlots] = {};
};

// The lock that guards appending to every class's table; made on first use
// and never destroyed, so registration works at any point of start-up and
// shutdown.
class dcCriticalSection;
dcCriticalSection& dcMessageMapLock();

// Adapters: call a member of the owner with what it asks for. A member may
// take the payload only (typed as it likes), nothing, or the payload, size
// and extra. Members may be virtual; the call then reaches the override.
template <typename R, typename Call>
inline bool dcHandledBy(Call&& call)
{
    if constexpr (std::is_same_v<R, dcHandled>) {
        return call() == dcHandled::Yes;
    } else {
        call();
        return true;
    }
}

template <typename Owner, typename R, typename C, typename P>
inline bool dcCallHandler(Owner* o, R (C::*m)(P*), void* payload, int32_t, int32_t)
{
    return dcHandledBy<R>([&] { return (o->*m)(static_cast<P*>(payload)); });
}

template <typename Owner, typename R, typename C>
inline bool dcCallHandler(Owner* o, R (C::*m)(), void*, int32_t, int32_t)
{
    return dcHandledBy<R>([&] { return (o->*m)(); });
}

template <typename Owner, typename R, typename C, typename P>
inline bool dcCallHandler(Owner* o, R (C::*m)(P*, int32_t, int32_t), void* payload, int32_t size, int32_t extra)
{
    return dcHandledBy<R>([&] { return (o->*m)(static_cast<P*>(payload), size, extra); });
}

// Whether a member bound by DC_MESSAGE always counts as handling: all but
// those that return dcHandled.
template <typename M>
struct dcMessageAlways;
template <typename R, typename C, typename... A>
struct dcMessageAlways<R (C::*)(A...)> : std::bool_constant<!std::is_same_v<R, dcHandled>> {};
template <typename R, typename C, typename... A>
struct dcMessageAlways<R (C::*)(A...) const> : std::bool_constant<!std::is_same_v<R, dcHandled>> {};

// The handler stored in a table. The owner pointer is cast to the class
// whose table holds the entry before the member is applied, so a member
// inherited from another base still sees the right object.
template <typename Owner, auto Method>
bool dcMessageThunk(void* owner, void* payload, int32_t size, int32_t extra)
{
    return dcCallHandler(static_cast<Owner*>(owner), Method, payload, size, extra);
}

// In a constructor of a class that has DC_DECLARE_ENTITY: binds message `id`
// to member `Method` of that class. Each use has its own registration flag.
#define DC_MESSAGE(id, Method)                                                   \
    do {                                                                         \
        static std::atomic<bool> dcRegistered_{false};                           \
        dcMapOwner::s_messageMap.Register(dcRegistered_, (id),                   \
            &dcMessageThunk<dcMapOwner, &dcMapOwner::Method>,                    \
            dcMessageAlways<decltype(&dcMapOwner::Method)>::value);              \
    } while (0)

// The same with a handler function of the class's own, taking the owner as
// void* (a dcMessageHandler).
#define DC_MESSAGE_FUNCTION(id, function)                                        \
    do {                                                                         \
        static std::atomic<bool> dcRegistered_{false};                           \
        dcMapOwner::s_messageMap.Register(dcRegistered_, (id), (function));      \
    } while (0)
