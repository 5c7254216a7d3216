#include "engine/core/dcMessageMap.h"

#include "engine/core/dcCriticalSection.h"
#include "engine/core/dcLogger.h"

dcCriticalSection& dcMessageMapLock()
{
    static dcCriticalSection* lock = new dcCriticalSection;
    return *lock;
}

void dcMessageMap::RegisterLocked(std::atomic<bool>& registered, int32_t id, dcMessageHandler handler, bool always)
{
    // Every real id is 1 or more; 0 here means a message id read before its
    // module's initialiser ran. Leave the flag clear so a later construction
    // registers it properly.
    if (id < 1 || !handler) {
        dcLogger::Error(dcGetLogger(), "dcMessageMap: Refused message id %d", id);
        return;
    }
    dcLockGuard guard(dcMessageMapLock());
    // Tested again under the lock: two threads making the first objects of a
    // class, or two constructors binding the same message, add it once.
    if (registered.load(std::memory_order_relaxed))
        return;
    bool present = false;
    for (const dcMessageEntry& e : m_table) {
        if (e.id == id) {
            present = true;
            break;
        }
    }
    if (!present) {
        m_table.Add({id, handler, always});
        m_idBits.fetch_or(IdBit(id), std::memory_order_release);
        s_generation.fetch_add(1, std::memory_order_acq_rel);
        // A miss kept for this id would hide the handler.
        for (dcMessageEntry& recent : m_recent)
            recent = {0, nullptr, false};
    }
    registered.store(true, std::memory_order_release);
}

dcMessageHandler dcMessageMap::Search(int32_t id) const
{
    dcMessageEntry& recent = m_recent[Slot(id)];
    for (const dcMessageEntry& e : m_table) {
        if (e.id == id) {
            recent = e;
            return e.handler;
        }
    }
    recent = {id, nullptr, false};
    return nullptr;
}

bool dcMessageMap::Route(int32_t id, dcMessageHandler& handler, bool& always) const
{
    // The first entry for id, as Search finds it.
    for (const dcMessageEntry& e : m_table) {
        if (e.id == id) {
            handler = e.handler;
            always = e.always;
            return true;
        }
    }
    return false;
}
