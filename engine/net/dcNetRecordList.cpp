/*
 * Holds the two program-wide lists of records a peer may send, one per direction, each sorted by
 * message id so that Add and Find can use a binary search. Add turns away the program's own
 * messages first, then incomplete shapes, and inserts what is left at its sorted place. Find
 * returns a pointer into the vector, which a later insertion may invalidate, so it should not be
 * kept across an Add.
 */
#include "engine/net/dcNetRecordList.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "engine/net/dcNetHeader.h"

#include <algorithm>
#include <string>

dcNetRecordList& dcNetRecordList::ToHost()
{
    // Created on the first call and not deleted, so the list is still there for code that runs
    // while statics are destroyed.
    static dcNetRecordList* list = new dcNetRecordList("dcServerScene");
    return *list;
}

dcNetRecordList& dcNetRecordList::ToClients()
{
    static dcNetRecordList* list = new dcNetRecordList("dcClientScene");
    return *list;
}

bool dcNetRecordList::Add(const dcNetRecordShape& shape)
{
    const int32_t messageId = shape.Id();
    if (messageId == dcMsgServerMessage || messageId == dcMsgConnectMessage || messageId == dcMsgDisconnectMessage
        || messageId == dcMsgSceneAdd || messageId == dcMsgSceneDel) {
        dcLogger::Error(dcGetLogger(), "%s: Message %d is the program's own and never a network record", m_owner,
                        messageId);
        return false;
    }
    std::string why;
    if (!shape.IsComplete(&why)) {
        dcLogger::Error(dcGetLogger(), "%s: Record \"%s\" refused: %s", m_owner, shape.Name().c_str(), why.c_str());
        return false;
    }
    auto it = std::lower_bound(m_shapes.begin(), m_shapes.end(), messageId,
                               [](const dcNetRecordShape& s, int32_t id) { return s.Id() < id; });
    // The search stops at the first id not below the new one, so inserting there keeps the order:
    // 5 goes between 3 and 8.
    if (it == m_shapes.end() || it->Id() != messageId) {
        m_shapes.insert(it, shape);
        return true;
    }
    // On a repeat the shape already listed stays and the new one is not stored.
    if (it->Size() == shape.Size() && it->TextLimit() == shape.TextLimit()
        && it->Fields().size() == shape.Fields().size())
        return true;
    dcLogger::Error(dcGetLogger(), "%s: Record \"%s\" was accepted before with another shape", m_owner,
                    shape.Name().c_str());
    return false;
}

const dcNetRecordShape* dcNetRecordList::Find(int32_t messageId) const
{
    auto it = std::lower_bound(m_shapes.begin(), m_shapes.end(), messageId,
                               [](const dcNetRecordShape& s, int32_t id) { return s.Id() < id; });
    return it != m_shapes.end() && it->Id() == messageId ? &*it : nullptr;
}
