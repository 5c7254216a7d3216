// The records a peer may send, each with its shape. A network scene
// delivers a received frame only when its message id is on the scene's list,
// so that a peer cannot reach messages meant for the program itself (scene
// entry and exit, physics questions, records whose payload carries pointers)
// nor forge the transport's own events; and only once the record has passed
// its shape's checks (dcNetRecordGate). Each subsystem adds its records once,
// at start-up; lists are program-wide, one per direction (see
// dcClientScene::AcceptRecord and dcServerScene::AcceptRecord).
#pragma once

#include "engine/net/dcNetRecordShape.h"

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

    // Adds a record; false (with a log line) for an id that never travels
    // (the transport's events and the scene's own messages), for a shape
    // whose fields leave bytes unchecked, and for an id already added with
    // another shape. Adding the same shape again is harmless.
    bool Add(const dcNetRecordShape& shape);
    bool Contains(int32_t messageId) const { return Find(messageId) != nullptr; }
    // The record's shape; null for an id not on the list.
    const dcNetRecordShape* Find(int32_t messageId) const;

private:
    const char* m_owner;
    std::vector<dcNetRecordShape> m_shapes; // ascending ids
};
