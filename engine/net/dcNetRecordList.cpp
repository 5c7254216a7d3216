#include "engine/net/dcNetRecordList.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "engine/net/dcNetHeader.h"

#include <algorithm>

dcNetRecordList& dcNetRecordList::ToHost()
{
    static dcNetRecordList* list = new dcNetRecordList("dcServerScene");
    return *list;
}

dcNetRecordList& dcNetRecordList::ToClients()
{
    static dcNetRecordList* list = new dcNetRecordList("dcClientScene");
    return *list;
}

bool dcNetRecordList::Add(int32_t messageId)
{
    if (messageId == dcMsgServerMessage || messageId == dcMsgConnectMessage || messageId == dcMsgDisconnectMessage
        || messageId == dcMsgSceneAdd || messageId == dcMsgSceneDel) {
        dcLogger::Error(dcGetLogger(), "%s: Message %d is the program's own and never a network record", m_owner,
                        messageId);
        return false;
    }
    auto it = std::lower_bound(m_ids.begin(), m_ids.end(), messageId);
    if (it == m_ids.end() || *it != messageId)
        m_ids.insert(it, messageId);
    return true;
}

bool dcNetRecordList::Contains(int32_t messageId) const
{
    return std::binary_search(m_ids.begin(), m_ids.end(), messageId);
}

bool dcNetDropLog::Count()
{
    if (m_dropped < INT32_MAX)
        ++m_dropped;
    return m_dropped <= kLoggedDrops;
}
