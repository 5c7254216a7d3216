#include "engine/net/dcServerScene.h"

#include "engine/net/dcNetHeader.h"
#include "engine/net/dcSocketServer.h"

bool dcServerScene::AcceptRecord(const dcNetRecordShape& shape)
{
    return dcNetRecordList::ToHost().Add(shape);
}

bool dcServerScene::AcceptsRecord(int32_t messageId)
{
    return dcNetRecordList::ToHost().Contains(messageId);
}

dcServerScene::dcServerScene()
{
    m_nextId = dcNetFirstId;
}

dcServerScene::~dcServerScene()
{
    // The transport outlives scenes that are replaced; it must not deliver
    // into a deleted one.
    SetTransport(nullptr);
}

uint32_t dcServerScene::NextId()
{
    // A counter that an id from elsewhere (a damaged record or script dump)
    // raised to the last id starts again at the first rather than wrap to
    // 0, which the network scenes reserve, and passes over ids that
    // entities hold: an id handed out twice would leave its entity out of
    // the scene.
    while (m_nextId < static_cast<uint32_t>(dcNetFirstId) || m_nextId == UINT32_MAX
           || Find(static_cast<int32_t>(m_nextId)))
        m_nextId = m_nextId < static_cast<uint32_t>(dcNetFirstId) || m_nextId == UINT32_MAX
            ? static_cast<uint32_t>(dcNetFirstId)
            : m_nextId + 1;
    return m_nextId++;
}

void dcServerScene::SetTransport(dcSocketServer* transport)
{
    if (m_transport && m_transport != transport && m_transport->GetScene() == this)
        m_transport->SetScene(nullptr);
    // The scene the transport delivered to until now lets go of it, so that
    // no scene keeps a pointer to a transport deleted before it.
    if (transport && transport->GetScene() && transport->GetScene() != this
        && transport->GetScene()->m_transport == transport)
        transport->GetScene()->m_transport = nullptr;
    m_transport = transport;
    if (!transport)
        return;
    transport->SetScene(this);
    // A scene that takes over a running server continues past the client ids
    // already handed out, so an entity never gets a connected client's id.
    for (int32_t i = 0; i < transport->ConnectionCount(); ++i) {
        const int32_t id = transport->ClientIdAt(i);
        if (id > 0 && static_cast<uint32_t>(id) >= m_nextId)
            m_nextId = static_cast<uint32_t>(id) + 1;
    }
}

int32_t dcServerScene::Send(int32_t target, int32_t messageId, const void* payload, int32_t size, int32_t clientId)
{
    if (!m_transport)
        return 0;
    return m_transport->Send(target, messageId, payload, size, clientId);
}

void dcServerScene::Dispatch(int32_t target, int32_t messageId, void* payload, int32_t size, int32_t clientId)
{
    dcEntity* receiver = target == dcNetHostReceiver ? GetDefaultReceiver() : Find(target);
    if (receiver)
        receiver->HandleMessage(messageId, payload, size, clientId);
}

void dcServerScene::DispatchRecord(int32_t target, int32_t messageId, void* payload, int32_t size, int32_t clientId)
{
    if (!m_gate.Pass(messageId, payload, size, clientId))
        return;
    Dispatch(target, messageId, payload, size, clientId);
}
