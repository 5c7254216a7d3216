/*
 * Links a set of entities to a socket transport: Send passes outgoing messages to the attached
 * transport, and Dispatch hands a message to the entity its target names. Scene and transport
 * point at each other, and SetTransport keeps both ends in step.
 */
#include "engine/platform/dcServerScene.h"

#include "engine/platform/dcNetHeader.h"
#include "engine/platform/dcSocketServer.h"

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
    return m_nextId++;
}

void dcServerScene::SetTransport(dcSocketServer* transport)
{
    // Only a transport that still points here is cleared; one already given to another scene keeps
    // that link.
    if (m_transport && m_transport != transport && m_transport->GetScene() == this)
        m_transport->SetScene(nullptr);
    m_transport = transport;
    if (transport)
        transport->SetScene(this);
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
    // A message whose target is not found is dropped.
    if (receiver)
        receiver->HandleMessage(messageId, payload, size, clientId);
}
