// The entity registry of the host: a dcScene that numbers its entities and
// its client connections from one counter starting at 3, sends records to
// one or every client through its dcSocketServer and delivers what that
// transport receives, with the sending client's id.
#pragma once

#include "engine/core/dcScene.h"
#include "engine/net/dcNetRecordGate.h"

#include <cstdint>

class dcSocketServer;

class dcServerScene : public dcScene {
public:
    dcServerScene();
    // Unlinks its transport (which it does not own or close).
    ~dcServerScene() override;

    // Hands out 3, 4, 5, ... to entities and client connections alike.
    uint32_t NextId() override;

    // Links scene and transport both ways; null unlinks. A scene the
    // transport was linked to before is unlinked. The counter moves
    // past the ids of clients the server already holds.
    void SetTransport(dcSocketServer* transport);
    dcSocketServer* GetTransport() const { return m_transport; }

    // One record to the client clientId, or to every client for 0. Returns
    // the number of clients that took it (0 without a transport).
    int32_t Send(int32_t target, int32_t messageId, const void* payload, int32_t size, int32_t clientId);

    // Delivers a transport event (or a record DispatchRecord let through):
    // target 0 to the default receiver, others to the entity under that id;
    // the handler gets clientId as its extra argument. Nothing is reported
    // for a frame that finds no receiver.
    void Dispatch(int32_t target, int32_t messageId, void* payload, int32_t size, int32_t clientId);
    // A frame a client sent: delivered as Dispatch when its id is one a
    // client may send and it passes its shape's checks (clamped where a
    // control was out of range), dropped with a counted log line otherwise.
    void DispatchRecord(int32_t target, int32_t messageId, void* payload, int32_t size, int32_t clientId);
    // A handler's refusal of a client's record that passed the checks, told
    // through the same counted log ("not the car's driver").
    void RefuseRecord(int32_t messageId, int32_t clientId, const char* why) { m_gate.Refuse(messageId, clientId, why); }

    // The records clients may send to the host, each with its shape, for the
    // whole program; every subsystem adds its own at start-up. The
    // transport's events, the scene's own messages and shapes that leave
    // bytes unchecked are refused (false, log line).
    static bool AcceptRecord(const dcNetRecordShape& shape);
    static bool AcceptsRecord(int32_t messageId);
    // Records dropped by DispatchRecord or refused by handlers, and records
    // delivered clamped.
    int32_t GetDroppedRecords() const { return m_gate.Dropped(); }
    int32_t GetClampedRecords() const { return m_gate.Clamped(); }

private:
    dcNetRecordGate m_gate{"dcServerScene", dcNetRecordList::ToHost(), true};
    dcSocketServer* m_transport = nullptr;
};
