// The one check every record from a peer passes before any handler sees it,
// and the one counted log of what peers sent wrong. Each network scene holds
// a gate on its direction's record list: the gate finds the record's shape
// (dcNetRecordShape) and holds the payload to it, dropping a record that is
// not on the list, of the wrong size, not finite, outside the world or with
// an id outside its table, and clamping controls in place. A handler that
// refuses a record the shape let through (input for a car its sender does
// not drive, a report from no player) says so through Refuse, so that every
// refusal reaches the same log: the first 16 lines are written, the rest
// counted, with a line at 100, 1,000, 10,000, ... refusals.
#pragma once

#include "engine/net/dcNetRecordList.h"

#include <cstdint>
#include <string>

// Keeps a peer's faulty records from filling the log: the first few are
// logged, the rest counted.
class dcNetDropLog {
public:
    static constexpr int32_t kLoggedDrops = 16;

    // Counts one dropped record; true when it is to be logged.
    bool Count();
    int32_t Dropped() const { return m_dropped; }
    // True when the count just reached 100, 1,000, 10,000, ...
    bool AtMilestone() const;

private:
    int32_t m_dropped = 0;
};

class dcNetRecordGate {
public:
    // owner names the scene in log lines ("dcServerScene"); fromClients is
    // true on the host, whose senders are client ids.
    dcNetRecordGate(const char* owner, const dcNetRecordList& list, bool fromClients)
        : m_owner(owner), m_list(list), m_fromClients(fromClients)
    {
    }

    // True when the record may go on to its handler (clamped in place where
    // a control was out of range). sender: the client id on the host.
    bool Pass(int32_t messageId, void* payload, int32_t size, int32_t sender);
    // A handler's refusal of a record that passed its shape; why completes
    // "Dropped "<record>" from <sender>: ".
    void Refuse(int32_t messageId, int32_t sender, const char* why);

    // Records dropped (by the check or by handlers) and clamped.
    int32_t Dropped() const { return m_dropped; }
    int32_t Clamped() const { return m_clamped; }

private:
    void Log(const char* verb, int32_t messageId, int32_t sender, const std::string& why);
    std::string Sender(int32_t sender) const;

    const char* m_owner;
    const dcNetRecordList& m_list;
    bool m_fromClients;
    dcNetDropLog m_log;
    int32_t m_dropped = 0;
    int32_t m_clamped = 0;
};
