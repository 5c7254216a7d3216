#include "engine/core/dcStringArray.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

dcStringArray& dcStringArray::operator=(const dcStringArray& other)
{
    CopyFrom(other);
    return *this;
}

void dcStringArray::CopyFrom(const dcStringArray& source)
{
    // Clearing first would empty the source too.
    if (&source == this)
        return;
    Clear();
    if (source.m_count == 0)
        return;
    m_data = static_cast<dcString*>(std::malloc(sizeof(dcString) * source.m_count));
    if (!m_data)
        std::abort();
    for (int32_t i = 0; i < source.m_count; ++i)
        new (&m_data[i]) dcString(source.m_data[i]);
    m_count = m_capacity = source.m_count;
}

void dcStringArray::Clear()
{
    for (int32_t i = 0; i < m_count; ++i)
        m_data[i].~dcString();
    std::free(m_data);
    m_data = nullptr;
    m_count = m_capacity = 0;
}

void dcStringArray::Add(const dcString& s)
{
    // Shared first: s may be an element of this array, whose block is freed below.
    dcString share(s);
    if (m_count == m_capacity) {
        int32_t capacity = m_capacity ? m_capacity * 2 : 8;
        auto* grown = static_cast<dcString*>(std::malloc(sizeof(dcString) * capacity));
        if (!grown)
            std::abort();
        // Handles are single pointers: relocating them bytewise keeps every share.
        if (m_count)
            std::memcpy(static_cast<void*>(grown), m_data, sizeof(dcString) * m_count);
        std::free(m_data);
        m_data = grown;
        m_capacity = capacity;
    }
    new (&m_data[m_count++]) dcString(std::move(share));
}

void dcStringArray::RemoveAt(int32_t i)
{
    if (i < 0 || i >= m_count)
        return;
    m_data[i].~dcString();
    // Handles are single pointers: moving them bytewise keeps every share.
    if (i + 1 < m_count)
        std::memmove(static_cast<void*>(&m_data[i]), &m_data[i + 1], sizeof(dcString) * (m_count - i - 1));
    --m_count;
}
