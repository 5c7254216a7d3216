// The entity registry of a joined client (and of the host's own loopback
// client): a dcScene that numbers its entities from 3, sends records to the
// host through its dcSocketClient and delivers the frames that transport
// receives to the entity named in each header.
#pragma once

#include "engine/core/dcScene.h"
#include "engine/net/dcNetRecordGate.h"

#include <cstdint>

class dcSocketClient;

class dcClientScene : public dcScene {
public:
    dcClientScene();
    // Unlinks its transport (which it does not own or close).
    ~dcClientScene() override;

    // The ids a client's game makes for itself start here, clear of those
    // the host hands out.
    static constexpr uint32_t kLocalIds = 0x70000000u;

    // Hands out 3, 4, 5, ..., passing over ids an entity holds.
    uint32_t NextId() override;
    // Moves the ids Add hands out on to id: a game keeps the ids it makes
    // itself clear of those the host hands out.
    void SetNextId(uint32_t id) { m_nextId = id; }

    // Links scene and transport both ways; null unlinks. A scene the
    // transport was linked to before is unlinked.
    void SetTransport(dcSocketClient* transport);
    dcSocketClient* GetTransport() const { return m_transport; }

    // One record to the host: to the entity's own id (its mirror there) or to
    // 0 (the host's default receiver). dcSocketClient::Send's result; -1
    // without a transport.
    int32_t Send(int32_t target, int32_t messageId, const void* payload, int32_t size);

    // Delivers a heard announcement (or a record DispatchRecord let
    // through): target 1 to the default receiver, 0 dropped, others to the
    // entity under that id. Nothing is reported for a frame that finds no
    // receiver.
    void Dispatch(int32_t target, int32_t messageId, void* payload, int32_t size);
    // A frame the host sent: delivered as Dispatch when its id is one the
    // host may send and it passes its shape's checks (clamped where a
    // control was out of range), dropped with a counted log line otherwise.
    void DispatchRecord(int32_t target, int32_t messageId, void* payload, int32_t size);
    // A handler's refusal of a host's record that passed the checks, told
    // through the same counted log.
    void RefuseRecord(int32_t messageId, const char* why) { m_gate.Refuse(messageId, 0, why); }

    // The records the host may send to clients, each with its shape, for the
    // whole program; every subsystem adds its own at start-up. The
    // transport's events, the scene's own messages and shapes that leave
    // bytes unchecked are refused (false, log line).
    static bool AcceptRecord(const dcNetRecordShape& shape);
    static bool AcceptsRecord(int32_t messageId);
    // Records dropped by DispatchRecord or refused by handlers, and records
    // delivered clamped.
    int32_t GetDroppedRecords() const { return m_gate.Dropped(); }
    int32_t GetClampedRecords() const { return m_gate.Clamped(); }

protected:
    // What a machine made before it joined (its city, the cars' shadow, what
    // an earlier game left) is its own: it moves to ids from kLocalIds up,
    // so that no id the host hands out finds one of them taken. Ids derived
    // from another stay as they are.
    uint32_t MovedInId(uint32_t id) override;

private:
    dcNetRecordGate m_gate{"dcClientScene", dcNetRecordList::ToClients(), false};
    dcSocketClient* m_transport = nullptr;
};
