// Plain growable array {data, count} on the C heap for values that copy by
// bytes (pointers, ids, small records).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

template <typename T>
class dcArray {
    static_assert(std::is_trivially_copyable_v<T>, "dcArray holds plain values");

public:
    dcArray() = default;
    dcArray(const dcArray& other) { CopyFrom(other); }
    dcArray& operator=(const dcArray& other)
    {
        if (this != &other) {
            Clear();
            CopyFrom(other);
        }
        return *this;
    }
    ~dcArray() { Clear(); }

    // Sets the array to {null, 0} without freeing: for raw, unowned storage.
    void Init()
    {
        m_data = nullptr;
        m_count = 0;
        m_capacity = 0;
    }

    void Clear()
    {
        std::free(m_data);
        Init();
    }

    void Add(const T& value)
    {
        // Copied first: value may be an element of this array, which Grow moves.
        const T copy = value;
        if (m_count == m_capacity)
            Grow();
        m_data[m_count++] = copy;
    }

    // Room for at least `capacity` elements without another allocation.
    void Reserve(int32_t capacity)
    {
        if (capacity <= m_capacity)
            return;
        T* grown = static_cast<T*>(std::realloc(m_data, sizeof(T) * capacity));
        if (!grown)
            std::abort();
        m_data = grown;
        m_capacity = capacity;
    }

    // Sets the count, keeping the elements before it; those it adds are left
    // for the caller to set, through Data(): a long list filled in a loop
    // then keeps its count in a register rather than in memory.
    void Resize(int32_t count)
    {
        Reserve(count);
        m_count = count < 0 ? 0 : count;
    }

    // Removes the element at index, keeping the order of the rest.
    void RemoveAt(int32_t index)
    {
        if (index < 0 || index >= m_count)
            return;
        std::memmove(m_data + index, m_data + index + 1, sizeof(T) * (m_count - index - 1));
        --m_count;
    }

    // Index of the first element equal to value, or -1.
    int32_t IndexOf(const T& value) const
    {
        for (int32_t i = 0; i < m_count; ++i)
            if (m_data[i] == value)
                return i;
        return -1;
    }

    int32_t Count() const { return m_count; }
    T* Data() { return m_data; }
    const T* Data() const { return m_data; }
    T& operator[](int32_t i) { return m_data[i]; }
    const T& operator[](int32_t i) const { return m_data[i]; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_count; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_count; }

private:
    void CopyFrom(const dcArray& other)
    {
        Init();
        if (other.m_count == 0)
            return;
        m_data = static_cast<T*>(std::malloc(sizeof(T) * other.m_count));
        if (!m_data)
            std::abort();
        std::memcpy(m_data, other.m_data, sizeof(T) * other.m_count);
        m_count = m_capacity = other.m_count;
    }

    void Grow()
    {
        int32_t capacity = m_capacity ? m_capacity * 2 : 8;
        T* grown = static_cast<T*>(std::realloc(m_data, sizeof(T) * capacity));
        if (!grown)
            std::abort();
        m_data = grown;
        m_capacity = capacity;
    }

    T* m_data = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};
