/*
 * Decides whether a received record may go on to its handler and reports what was wrong with the
 * others. Pass looks the shape up by message id and lets its Check judge the payload; Refuse
 * brings a handler's later refusal to the same counters. Both end in Log, whose m_log counts drops
 * and clamps together, while m_dropped and m_clamped keep them apart.
 */
#include "engine/net/dcNetRecordGate.h"

#include "engine/core/dcLogger.h"

bool dcNetDropLog::Count()
{
    // Stops at the largest value, since going past it would overflow a signed integer.
    if (m_dropped < INT32_MAX)
        ++m_dropped;
    return m_dropped <= kLoggedDrops;
}

bool dcNetDropLog::AtMilestone() const
{
    if (m_dropped < 100)
        return false;
    // Strips trailing zeros: 1,000 shrinks to 1 and is a milestone, 1,200 stops at 12 and is not.
    // The test above also keeps out 0, on which this loop would never end.
    int32_t n = m_dropped;
    while (n % 10 == 0)
        n /= 10;
    return n == 1;
}

std::string dcNetRecordGate::Sender(int32_t sender) const
{
    return m_fromClients ? "client " + std::to_string(sender) : std::string("the host");
}

void dcNetRecordGate::Log(const char* verb, int32_t messageId, int32_t sender, const std::string& why)
{
    // Count comes first because AtMilestone judges the total it has just raised.
    if (m_log.Count()) {
        const dcNetRecordShape* shape = m_list.Find(messageId);
        const char* last = m_log.Dropped() == dcNetDropLog::kLoggedDrops ? " (further drops are not logged)" : "";
        if (shape)
            dcLogger::Warning(dcGetLogger(), "%s: %s \"%s\" from %s: %s%s", m_owner, verb, shape->Name().c_str(),
                              Sender(sender).c_str(), why.c_str(), last);
        else
            dcLogger::Warning(dcGetLogger(), "%s: %s record %d from %s: %s%s", m_owner, verb, messageId,
                              Sender(sender).c_str(), why.c_str(), last);
    } else if (m_log.AtMilestone()) {
        dcLogger::Warning(dcGetLogger(), "%s: %d records from peers dropped or clamped so far", m_owner,
                          m_log.Dropped());
    }
}

bool dcNetRecordGate::Pass(int32_t messageId, void* payload, int32_t size, int32_t sender)
{
    const dcNetRecordShape* shape = m_list.Find(messageId);
    if (!shape) {
        if (m_dropped < INT32_MAX)
            ++m_dropped;
        Log("Dropped", messageId, sender, "not a network message");
        return false;
    }
    std::string why;
    switch (shape->Check(payload, size, &why)) {
    case dcNetRecordShape::Verdict::Pass:
        return true;
    case dcNetRecordShape::Verdict::Clamped:
        if (m_clamped < INT32_MAX)
            ++m_clamped;
        Log("Clamped", messageId, sender, why);
        return true;
    case dcNetRecordShape::Verdict::Dropped:
        break;
    }
    if (m_dropped < INT32_MAX)
        ++m_dropped;
    Log("Dropped", messageId, sender, why);
    return false;
}

void dcNetRecordGate::Refuse(int32_t messageId, int32_t sender, const char* why)
{
    if (m_dropped < INT32_MAX)
        ++m_dropped;
    Log("Dropped", messageId, sender, why ? why : "refused");
}
