// The scene's index of its entities by instance id, walked in ascending
// (unsigned) id order. A sorted array: ids mostly arrive in ascending order
// (a counter hands them out; a script dump brings thousands of nodes at once),
// so an entry usually goes in at the end with no search and no allocation of
// its own. Taking an entity out leaves a hole (or moves the start past it):
// nothing shifts, so a walk may take out any entry, the one it stands on
// included. An insertion may move every entry: it squeezes the holes out once
// they outnumber the entities.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

class dcEntity;

class dcEntityMap {
public:
    // A hole has no entity; walks and lookups pass over it.
    using Entry = std::pair<uint32_t, dcEntity*>;

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry*;
        using reference = const Entry&;

        Iterator() = default;
        Iterator(const Entry* at, const Entry* end) : m_at(at), m_end(end) { SkipHoles(); }
        reference operator*() const { return *m_at; }
        pointer operator->() const { return m_at; }
        Iterator& operator++()
        {
            ++m_at;
            SkipHoles();
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const Iterator& other) const { return m_at == other.m_at; }

    private:
        void SkipHoles()
        {
            while (m_at != m_end && !m_at->second)
                ++m_at;
        }
        const Entry* m_at = nullptr;
        const Entry* m_end = nullptr;
    };

    // Files entity under id; null when it went in, else the entity that
    // already holds id (nothing changes then). Entity must not be null.
    dcEntity* Insert(uint32_t id, dcEntity* entity)
    {
        // The common case, inline: past the last id, no holes to squeeze out.
        if (m_count != 0 && m_entries.back().first < id && m_holes + m_head <= m_count + kSlack) {
            m_entries.emplace_back(id, entity);
            ++m_count;
            return nullptr;
        }
        return InsertAnywhere(id, entity);
    }
    // Room for more entries to come in at the end without the array growing
    // step by step; it still at least doubles, so that repeated calls do
    // not grow it by a little each time.
    void Reserve(size_t more)
    {
        const size_t wanted = m_entries.size() + more;
        if (wanted > m_entries.capacity())
            m_entries.reserve(std::max(wanted, m_entries.capacity() * 2));
    }
    // Takes out the entry of id when it holds entity; false otherwise.
    bool Erase(uint32_t id, const dcEntity* entity);
    // The entity under id; null for a free id.
    dcEntity* Find(uint32_t id) const;
    void Clear();

    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    Iterator begin() const { return {m_entries.data() + m_head, m_entries.data() + m_entries.size()}; }
    Iterator end() const
    {
        const Entry* last = m_entries.data() + m_entries.size();
        return {last, last};
    }

private:
    // Holes are tolerated up to the number of entities plus this, so that a
    // small scene is not squeezed on every other insertion.
    static constexpr size_t kSlack = 16;

    dcEntity* InsertAnywhere(uint32_t id, dcEntity* entity);
    // The index of the entry of id in [m_head, end), live or a hole; npos
    // when there is none.
    size_t IndexOf(uint32_t id) const;
    // Drops every hole, keeping the order.
    void Compact();

    static constexpr size_t npos = static_cast<size_t>(-1);

    // Sorted by id from m_head on, holes included (a hole keeps its id); what
    // lies before m_head is unused. The entry at m_head is live whenever there
    // are any.
    std::vector<Entry> m_entries;
    size_t m_head = 0;
    // Holes in [m_head, end).
    size_t m_holes = 0;
    size_t m_count = 0;
};
