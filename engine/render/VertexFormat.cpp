/*
 * Turns element lists into platform vertex declarations that several VertexFormat handles can
 * share. Matches lets an existing declaration be found for an equal list, and the handles count
 * its uses.
 */
#include "engine/render/VertexFormat.h"

#include "engine/core/dcLogger.h"
#include "engine/render/D3D9Video.h"
#include "os/osGpuDevice.h"

#include <cstring>

D3D9VertexDecl::D3D9VertexDecl(D3D9Video* video, const VertexElement* list, int32_t count) : video(video)
{
    if (list && count > 0)
        elements.assign(list, list + count);
    // The platform list ends with the terminating element.
    std::vector<osGpuVertexElement> platformList(elements.size() + 1);
    // The raw copy relies on VertexElement and osGpuVertexElement having the same layout; the
    // extra last slot stays free for the terminator.
    if (!elements.empty())
        std::memcpy(platformList.data(), elements.data(), elements.size() * sizeof(VertexElement));
    platformList.back() = {osGpuElementEndStream, 0, osGpuElementUnusedType, 0, 0, 0};
    if (video->Gpu())
        platform = video->Gpu()->CreateVertexDeclaration(platformList.data(), static_cast<int32_t>(platformList.size()));
    if (platform)
        dcLogger::Info(dcGetLogger(), "D3D9Video: VertexFormat created");
    else
        dcLogger::Info(dcGetLogger(), "D3D9Video: Failed creating vertexformat");
    // The declaration is listed even when the platform one could not be made, so platform may be
    // null.
    video->vertexDecls.Add(this);
}

D3D9VertexDecl::~D3D9VertexDecl()
{
    video->ForgetObject(this);
    int32_t i = video->vertexDecls.IndexOf(this);
    if (i >= 0)
        video->vertexDecls.RemoveAt(i);
    delete platform;
}

bool D3D9VertexDecl::Matches(const VertexElement* list, int32_t count) const
{
    // Order counts as well as content: the same elements in another sequence do not match.
    if (count < 0 || static_cast<size_t>(count) != elements.size())
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!(elements[i] == list[i]))
            return false;
    return true;
}

VertexFormat::VertexFormat(D3D9VertexDecl* decl) : m_decl(decl)
{
    ++m_decl->useCount;
}

VertexFormat::~VertexFormat()
{
    // With two formats on one declaration, the first to go leaves the count at 1 and the second
    // deletes it, which also takes it off the video's list.
    if (--m_decl->useCount <= 0)
        delete m_decl;
}
