// Vertex formats: a caller's element list becomes a handle on a declaration
// the device shares between equal lists. Made by Video::CreateVertexFormat
// and bound with Video::SetVertexFormat.
#pragma once

#include <cstdint>
#include <vector>

class D3D9Video;
class osGpuDecl;

// 8 bytes, as mesh files carry it: stream, byte offset, type, method,
// usage, usage index (type 1 two floats, 2 three floats, 4 packed colour;
// usage 0 position, 5 texture coordinate, 10 colour, ...).
struct VertexElement {
    int16_t stream;
    int16_t offset;
    uint8_t type;
    uint8_t method;
    uint8_t usage;
    uint8_t usageIndex;

    bool operator==(const VertexElement& o) const
    {
        return stream == o.stream && offset == o.offset && type == o.type && method == o.method &&
               usage == o.usage && usageIndex == o.usageIndex;
    }
};
static_assert(sizeof(VertexElement) == 8, "vertex elements are 8 bytes");

// One per distinct element list, in the device's list.
class D3D9VertexDecl {
public:
    D3D9VertexDecl(D3D9Video* video, const VertexElement* elements, int32_t count);
    // Leaves the device's list and releases the platform declaration.
    ~D3D9VertexDecl();
    D3D9VertexDecl(const D3D9VertexDecl&) = delete;
    D3D9VertexDecl& operator=(const D3D9VertexDecl&) = delete;

    bool Matches(const VertexElement* elements, int32_t count) const;

    int32_t useCount = 0;
    D3D9Video* video;
    osGpuDecl* platform = nullptr;
    std::vector<VertexElement> elements;
};

class VertexFormat {
public:
    explicit VertexFormat(D3D9VertexDecl* decl);
    // Drops one use of the declaration, which goes at zero.
    ~VertexFormat();
    VertexFormat(const VertexFormat&) = delete;
    VertexFormat& operator=(const VertexFormat&) = delete;

    D3D9VertexDecl* GetDecl() const { return m_decl; }

private:
    D3D9VertexDecl* m_decl;
};
