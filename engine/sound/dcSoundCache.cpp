/*
 * Keeps sound data in a plain list in order of arrival and deletes it through the raw pointers it
 * owns. Lookups and evictions both scan from the oldest entry.
 */
#include "engine/sound/dcSoundCache.h"

#include "engine/sound/dcSoundData.h"

dcSoundCache::~dcSoundCache()
{
    Clear();
}

dcSoundData* dcSoundCache::FindDecoded(const dcString& fileName) const
{
    for (const Entry& entry : m_entries) {
        if (!entry.streamed && dcString::Equals(entry.fileName, fileName)) {
            return entry.data;
        }
    }
    return nullptr;
}

void dcSoundCache::Add(const dcString& fileName, dcSoundData* data, bool streamed)
{
    m_entries.push_back(Entry{fileName, data, streamed});
}

bool dcSoundCache::FreeFirstUnused()
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->data->useCount.load() == 0) {
            delete it->data;
            m_entries.erase(it);
            return true;
        }
    }
    return false;
}

// Deletes data whatever its use count, so no voice may still be using any.
void dcSoundCache::Clear()
{
    for (Entry& entry : m_entries) {
        delete entry.data;
    }
    m_entries.clear();
}
