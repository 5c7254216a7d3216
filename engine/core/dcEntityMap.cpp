#include "engine/core/dcEntityMap.h"

#include <algorithm>

dcEntity* dcEntityMap::InsertAnywhere(uint32_t id, dcEntity* entity)
{
    if (m_count == 0)
        Clear();
    else if (m_holes + m_head > m_count + kSlack)
        Compact();
    // The common case: past the last id (or into an empty map). A hole at
    // the back keeps its id, so the order holds.
    if (m_count == 0 || m_entries.back().first < id) {
        m_entries.emplace_back(id, entity);
        ++m_count;
        return nullptr;
    }
    // Before the first: into the unused room ahead of it, when there is some.
    if (id < m_entries[m_head].first && m_head > 0) {
        m_entries[--m_head] = {id, entity};
        ++m_count;
        return nullptr;
    }
    const auto first = m_entries.begin() + static_cast<std::ptrdiff_t>(m_head);
    const auto at = std::lower_bound(first, m_entries.end(), id,
                                     [](const Entry& e, uint32_t key) { return e.first < key; });
    // at is valid: the last id is not below id.
    if (at->first == id) {
        if (at->second)
            return at->second;
        at->second = entity;
        --m_holes;
        ++m_count;
        return nullptr;
    }
    // A hole beside the place keeps the order when it is filled.
    auto hole = !at->second ? at : at != first && !(at - 1)->second ? at - 1 : m_entries.end();
    if (hole != m_entries.end()) {
        *hole = {id, entity};
        --m_holes;
        ++m_count;
        return nullptr;
    }
    m_entries.insert(at, {id, entity});
    ++m_count;
    return nullptr;
}

bool dcEntityMap::Erase(uint32_t id, const dcEntity* entity)
{
    const size_t i = IndexOf(id);
    if (i == npos || !entity || m_entries[i].second != entity)
        return false;
    // Nothing moves and nothing is dropped: a walk may take out any entry,
    // the one it stands on included.
    m_entries[i].second = nullptr;
    if (--m_count == 0) {
        m_head = m_entries.size();
        m_holes = 0;
    } else if (i == m_head) {
        // Keeps the first entry live; one lies ahead, as one is left.
        ++m_head;
        while (!m_entries[m_head].second) {
            ++m_head;
            --m_holes;
        }
    } else {
        ++m_holes;
    }
    return true;
}

dcEntity* dcEntityMap::Find(uint32_t id) const
{
    const size_t i = IndexOf(id);
    return i == npos ? nullptr : m_entries[i].second;
}

void dcEntityMap::Clear()
{
    m_entries.clear();
    m_head = 0;
    m_holes = 0;
    m_count = 0;
}

size_t dcEntityMap::IndexOf(uint32_t id) const
{
    if (m_count == 0 || id < m_entries[m_head].first || m_entries.back().first < id)
        return npos;
    // Ids are handed out in order and most entries keep their places, so an
    // entry usually lies as far past the first as its id does: one look
    // there, before the search that waits on a dozen. The ids rise strictly,
    // so an entry found there is the one the search would find.
    const size_t guess = m_head + (id - m_entries[m_head].first);
    if (guess < m_entries.size() && m_entries[guess].first == id)
        return guess;
    const auto first = m_entries.begin() + static_cast<std::ptrdiff_t>(m_head);
    const auto at = std::lower_bound(first, m_entries.end(), id,
                                     [](const Entry& e, uint32_t key) { return e.first < key; });
    if (at == m_entries.end() || at->first != id)
        return npos;
    return static_cast<size_t>(at - m_entries.begin());
}

void dcEntityMap::Compact()
{
    size_t kept = 0;
    for (size_t i = m_head; i < m_entries.size(); ++i) {
        if (m_entries[i].second)
            m_entries[kept++] = m_entries[i];
    }
    m_entries.resize(kept);
    m_head = 0;
    m_holes = 0;
}
