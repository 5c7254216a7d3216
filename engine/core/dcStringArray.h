// An array of string handles (file lists and the like); copying shares every
// record, clearing releases them.
#pragma once

#include "engine/core/dcString.h"

#include <cstdint>

class dcStringArray {
public:
    dcStringArray() = default;
    dcStringArray(const dcStringArray& other) { CopyFrom(other); }
    dcStringArray& operator=(const dcStringArray& other);
    ~dcStringArray() { Clear(); }

    // A source with no elements gives {null, 0}; otherwise every handle
    // shares the source's record.
    void CopyFrom(const dcStringArray& source);
    // Releases every handle in order, frees the block and sets {null, 0}.
    void Clear();
    void Add(const dcString& s);
    // Releases element i and closes the gap, keeping the order; an index
    // outside the array does nothing.
    void RemoveAt(int32_t i);

    int32_t Count() const { return m_count; }
    const dcString& operator[](int32_t i) const { return m_data[i]; }
    dcString& operator[](int32_t i) { return m_data[i]; }
    const dcString* begin() const { return m_data; }
    const dcString* end() const { return m_data + m_count; }

private:
    dcString* m_data = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};
