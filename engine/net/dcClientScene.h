// The entity registry of a joined client (and of the host's own loopback
// client): a dcScene that numbers its entities from 3, sends records to the
// host through its dcSocketClient and delivers the frames that transport
// receives to the entity named in each header.
#pragma once

#include "engine/core/dcScene.h"

#include <cstdint>

class dcSocketClient;

class dcClientScene : public dcScene {
public:
    dcClientScene();
    // Unlinks its transport (which it does not own or close).
    ~dcClientScene() override;

    // Hands out 3, 4, 5, ...
    uint32_t NextId() override;

    // Links scene and transport both ways; null unlinks. A scene the
    // transport was linked to before is unlinked.
    void SetTransport(dcSocketClient* transport);
    dcSocketClient* GetTransport() const { return m_transport; }

    // One record to the host: to the entity's own id (its mirror there) or to
    // 0 (the host's default receiver). dcSocketClient::Send's result; -1
    // without a transport.
    int32_t Send(int32_t target, int32_t messageId, const void* payload, int32_t size);

    // Delivers a received frame or a heard announcement: target 1 to the
    // default receiver, 0 dropped, others to the entity under that id.
    // Nothing is reported for a frame that finds no receiver.
    void Dispatch(int32_t target, int32_t messageId, void* payload, int32_t size);

private:
    dcSocketClient* m_transport = nullptr;
};
