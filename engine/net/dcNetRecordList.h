// The ids of the records a peer may send. A network scene delivers a
// received frame only when its message id is on the scene's list, so that a
// peer cannot reach messages meant for the program itself (scene entry and
// exit, physics questions, records whose payload carries pointers) nor
// forge the transport's own events. Each subsystem adds the ids of its
// records once, at start-up; lists are program-wide, one per direction (see
// dcClientScene::AcceptRecord and dcServerScene::AcceptRecord).
#pragma once

#include <cstdint>
#include <vector>

class dcNetRecordList {
public:
    // owner names the list in log lines.
    explicit dcNetRecordList(const char* owner) : m_owner(owner) {}

    // What clients may send to the host, and what the host may send to
    // clients.
    static dcNetRecordList& ToHost();
    static dcNetRecordList& ToClients();

    // Adds an id; false (with a log line) for an id that never travels: the
    // transport's events and the scene's own messages.
    bool Add(int32_t messageId);
    bool Contains(int32_t messageId) const;

private:
    const char* m_owner;
    std::vector<int32_t> m_ids; // ascending
};

// Keeps a peer's dropped records from filling the log: the first few are
// logged, the rest counted.
class dcNetDropLog {
public:
    static constexpr int32_t kLoggedDrops = 16;

    // Counts one dropped record; true when it is to be logged.
    bool Count();
    int32_t Dropped() const { return m_dropped; }

private:
    int32_t m_dropped = 0;
};
