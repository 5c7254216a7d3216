#include "engine/net/dcClientScene.h"

#include "engine/net/dcNetHeader.h"
#include "engine/net/dcSocketClient.h"

bool dcClientScene::AcceptRecord(const dcNetRecordShape& shape)
{
    return dcNetRecordList::ToClients().Add(shape);
}

bool dcClientScene::AcceptsRecord(int32_t messageId)
{
    return dcNetRecordList::ToClients().Contains(messageId);
}

dcClientScene::dcClientScene()
{
    m_nextId = dcNetFirstId;
}

dcClientScene::~dcClientScene()
{
    // The transport outlives scenes that are replaced; it must not deliver
    // into a deleted one.
    SetTransport(nullptr);
}

uint32_t dcClientScene::NextId()
{
    // The ids of a game's own entities begin again at kLocalIds with every
    // game, while what the machine keeps between games holds some of them.
    // A counter that an id from elsewhere (a damaged record) raised to the
    // last id goes back to kLocalIds rather than wrap to 0, which the
    // network scenes reserve, and on into the ids the host hands out (the
    // game's own among them).
    while (m_nextId == 0 || m_nextId == UINT32_MAX || Find(static_cast<int32_t>(m_nextId)))
        m_nextId = m_nextId == 0 || m_nextId == UINT32_MAX ? kLocalIds : m_nextId + 1;
    return m_nextId++;
}

uint32_t dcClientScene::MovedInId(uint32_t id)
{
    if (id >= kDerivedIdBase)
        return id;
    if (m_nextId < kLocalIds)
        m_nextId = kLocalIds;
    return NextId();
}

void dcClientScene::SetTransport(dcSocketClient* transport)
{
    if (m_transport && m_transport != transport && m_transport->GetScene() == this)
        m_transport->SetScene(nullptr);
    // The scene the transport delivered to until now lets go of it, so that
    // no scene keeps a pointer to a transport deleted before it.
    if (transport && transport->GetScene() && transport->GetScene() != this
        && transport->GetScene()->m_transport == transport)
        transport->GetScene()->m_transport = nullptr;
    m_transport = transport;
    if (transport)
        transport->SetScene(this);
}

int32_t dcClientScene::Send(int32_t target, int32_t messageId, const void* payload, int32_t size)
{
    if (!m_transport)
        return -1;
    return m_transport->Send(target, messageId, payload, size);
}

void dcClientScene::Dispatch(int32_t target, int32_t messageId, void* payload, int32_t size)
{
    dcEntity* receiver;
    if (target == dcNetClientReceiver)
        receiver = GetDefaultReceiver();
    else if (target == dcNetHostReceiver)
        return;
    else
        receiver = Find(target);
    if (receiver)
        receiver->HandleMessage(messageId, payload, size, 0);
}

void dcClientScene::DispatchRecord(int32_t target, int32_t messageId, void* payload, int32_t size)
{
    if (!m_gate.Pass(messageId, payload, size, 0))
        return;
    Dispatch(target, messageId, payload, size);
}
