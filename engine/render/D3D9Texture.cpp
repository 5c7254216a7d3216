/*
 * Implements textures in two layers: a resource owns the platform texture and its sizes, and light
 * handles forward the engine's calls to it. A resource enters the device's list when constructed
 * and gets its platform texture from a separate Create call, which can fail, so handles test
 * `platform` before locking, uploading or reading. 2D handles count their uses of a resource,
 * while cube faces and volume slices belong to their resource and go with it. Handles tell the
 * device to forget them before they disappear.
 */
#include "engine/render/D3D9Texture.h"

#include "engine/core/dcLogger.h"
#include "engine/files/dcWriteFile.h"
#include "engine/render/D3D9Video.h"
#include "os/osGpuDevice.h"

#include <algorithm>

namespace {

// Edges are passed on as they are, minimum then maximum, not as position and size.
osGpuRect ToGpuRect(const dcIntRect& r)
{
    return {r.minX, r.minY, r.maxX, r.maxY};
}

} // namespace

// --------------------------------------------------------------- resources

D3D9Resource::D3D9Resource(D3D9Video* video, osGpuFormat format, uint32_t usage, osGpuPool pool)
    : video(video), format(format), usage(usage), pool(pool)
{
    // From here on the device can reach the resource, and its destructor deletes whatever is still
    // listed. `platform` stays null until Create.
    video->textureResources.Add(this);
}

D3D9Resource::~D3D9Resource()
{
    // The device's destructor deletes the last entry until the list is empty, so taking itself off
    // is what ends that loop.
    int32_t i = video->textureResources.IndexOf(this);
    if (i >= 0)
        video->textureResources.RemoveAt(i);
    delete platform;
}

void D3D9Resource::OnDeviceLost()
{
    // The platform's textures outlive a reset (a new back buffer size takes
    // nothing from them): the texture is kept, its content as undefined as
    // after any reset, rather than made anew, which took most of the
    // display switch's frame.
}

D3D9Texture2DResource::D3D9Texture2DResource(D3D9Video* video, osGpuFormat format, uint32_t usage, osGpuPool pool,
                                             int32_t imageWidth, int32_t imageHeight, int32_t surfaceWidth,
                                             int32_t surfaceHeight, int32_t levels)
    : D3D9Resource(video, format, usage, pool), imageWidth(imageWidth), imageHeight(imageHeight),
      surfaceWidth(surfaceWidth), surfaceHeight(surfaceHeight), levels(levels)
{
}

// Call only while `platform` is null: the pointer is overwritten without deleting what it held.
// Without a platform device nothing is made and the failure is logged.
void D3D9Texture2DResource::Create()
{
    if (video->Gpu())
        platform = video->Gpu()->CreateTexture(osGpuResourceType::Texture, surfaceWidth, surfaceHeight, 1, levels,
                                               format, usage);
    if (platform)
        dcLogger::Info(dcGetLogger(), "D3D9Video: Texture created");
    else
        dcLogger::Error(dcGetLogger(), "D3D9Video: Failed creating texture");
}

void D3D9Texture2DResource::OnDeviceReset()
{
    // As OnDeviceLost keeps the platform texture, this is a second try for a texture whose
    // creation failed earlier; one that exists is left alone.
    if (!platform)
        Create();
}

D3D9CubeResource::D3D9CubeResource(D3D9Video* video, osGpuFormat format, uint32_t usage, osGpuPool pool, int32_t edge,
                                   int32_t levels)
    : D3D9Resource(video, format, usage, pool), edge(edge), levels(levels)
{
    // All six faces are made up front and live as long as the resource, so GetFace can hand out
    // the same pointers each time.
    for (int32_t i = 0; i < 6; ++i)
        faces[i] = new D3D9CubeFace(this, i);
}

D3D9CubeResource::~D3D9CubeResource()
{
    // Each face's destructor reaches the device through this resource's `video`. That still works
    // here because the base part of the resource is destroyed after this body.
    for (D3D9CubeFace* f : faces)
        delete f;
}

void D3D9CubeResource::Create()
{
    if (video->Gpu())
        platform = video->Gpu()->CreateTexture(osGpuResourceType::CubeTexture, edge, edge, 1, levels, format, usage);
    if (platform)
        dcLogger::Info(dcGetLogger(), "D3D9Video: Cube texture created");
    else
        dcLogger::Error(dcGetLogger(), "D3D9Video: Failed creating cube texture");
}

void D3D9CubeResource::OnDeviceReset()
{
    if (!platform)
        Create();
}

D3D9VolumeResource::D3D9VolumeResource(D3D9Video* video, osGpuFormat format, uint32_t usage, osGpuPool pool,
                                       int32_t width, int32_t height, int32_t depth, int32_t levels)
    : D3D9Resource(video, format, usage, pool), width(width), height(height), depth(depth), levels(levels)
{
    // One slice per unit of depth, so GetSlice(i) is valid for 0 to depth - 1. A depth of 0 makes
    // none.
    for (int32_t i = 0; i < depth; ++i)
        slices.push_back(new D3D9VolumeSlice(this, i));
}

D3D9VolumeResource::~D3D9VolumeResource()
{
    // Deleted before the base part goes, for the same reason as cube faces: a slice reads `video`
    // from its resource.
    for (D3D9VolumeSlice* s : slices)
        delete s;
}

void D3D9VolumeResource::Create()
{
    if (video->Gpu())
        platform = video->Gpu()->CreateTexture(osGpuResourceType::VolumeTexture, width, height, depth, levels, format,
                                               usage);
    if (platform)
        dcLogger::Info(dcGetLogger(), "D3D9Video: Volume texture created");
    else
        dcLogger::Error(dcGetLogger(), "D3D9Video: Failed creating volume texture");
}

void D3D9VolumeResource::OnDeviceReset()
{
    if (!platform)
        Create();
}

// -------------------------------------------------------------- 2D handles

D3D9Texture2D::D3D9Texture2D(D3D9Texture2DResource* resource) : Texture(TextureKind::Plain), m_resource(resource)
{
    ++m_resource->useCount;
}

D3D9Texture2D::~D3D9Texture2D()
{
    // The order matters: ReleaseTexture may delete the resource, and ForgetObject needs its
    // `video`. Nothing may touch m_resource after the second call.
    m_resource->video->ForgetObject(this);
    m_resource->video->ReleaseTexture(this, m_resource);
}

float D3D9Texture2D::SurfaceWidth() const
{
    // The surface is the size the platform texture is made with; the image is the part of it that
    // holds the picture, counted from the top left corner.
    return static_cast<float>(m_resource->surfaceWidth);
}

float D3D9Texture2D::SurfaceHeight() const
{
    return static_cast<float>(m_resource->surfaceHeight);
}

float D3D9Texture2D::ImageWidth() const
{
    return static_cast<float>(m_resource->imageWidth);
}

float D3D9Texture2D::ImageHeight() const
{
    return static_cast<float>(m_resource->imageHeight);
}

TextureFormat D3D9Texture2D::GetFormat() const
{
    return D3D9Video::FromGpuFormat(m_resource->format);
}

TextureLock D3D9Texture2D::Lock(const dcIntRect* rect, int32_t level)
{
    // A texture whose platform texture could not be made has nothing to lock.
    if (!m_resource->platform)
        return {nullptr, 0};
    osGpuRect r = rect ? ToGpuRect(*rect) : osGpuRect{};
    // The rectangle is converted into a local that lives through the call; a null `rect` is passed
    // on as null. The second argument is the face, which is 0 for a 2D texture.
    osGpuLockedRect locked = m_resource->platform->Lock(level, 0, rect ? &r : nullptr);
    return {locked.bits, locked.pitch};
}

void D3D9Texture2D::Unlock(int32_t level)
{
    if (m_resource->platform)
        m_resource->platform->Unlock(level, 0);
    // Runs even when there was no platform texture to unlock. Cube faces do not do this in their
    // own Unlock.
    PreLoad();
}

bool D3D9Texture2D::Upload(const dcIntRect& rect, int32_t level, const TextureLock& source, TextureFormat format)
{
    if (!m_resource->platform)
        return false;
    // `format` describes the source bits; the format of the texture itself is not consulted here.
    return m_resource->platform->LoadFrom(level, 0, source.bits, source.pitch, D3D9Video::ToGpuFormat(format),
                                          ToGpuRect(rect));
}

Texture* D3D9Texture2D::NewInstance()
{
    // The new handle shares the pixels and adds its own use, so the resource stays until both
    // handles are gone.
    return new D3D9Texture2D(m_resource);
}

bool D3D9Texture2D::Save(const dcString& fileName)
{
    std::vector<uint32_t> pixels;
    if (!m_resource->platform || !m_resource->platform->Read(0, 0, pixels))
        return false;
    int32_t surfaceWidth = m_resource->platform->LevelWidth(0);
    int32_t surfaceHeight = m_resource->platform->LevelHeight(0);
    // Clamped to the real surface so that the row loop below cannot run past the pixels that were
    // read.
    int32_t width = std::clamp(m_resource->imageWidth, 0, surfaceWidth);
    int32_t height = std::clamp(m_resource->imageHeight, 0, surfaceHeight);
    if (width <= 0 || height <= 0)
        return false;
    dcWriteFile file(fileName);
    if (!file.IsOpen())
        return false;
    // A 32-bit BMP, rows bottom-up.
    int32_t imageBytes = width * height * 4;
    file.WriteChar('B');
    file.WriteChar('M');
    // The header takes 54 bytes, 14 for the file part and 40 for the image part, and the pixels
    // follow at once. A 2 by 2 image has 2 * 2 * 4 = 16 bytes of pixels and a file size of 70.
    file.WriteInt(54 + imageBytes);
    file.WriteInt(0);
    file.WriteInt(54);
    file.WriteInt(40);
    file.WriteInt(width);
    file.WriteInt(height);
    file.WriteShort(1);
    file.WriteShort(32);
    file.WriteInt(0);
    file.WriteInt(imageBytes);
    file.WriteInt(2835);
    file.WriteInt(2835);
    file.WriteInt(0);
    file.WriteInt(0);
    // Rows lie a surface width apart, but just the image width is written: with an image 100 wide
    // on a surface 128 wide, row 1 starts at pixel 128 and gives 400 bytes. Four-byte pixels need
    // no row padding.
    for (int32_t y = height - 1; y >= 0; --y)
        file.Write(pixels.data() + static_cast<size_t>(y) * surfaceWidth, width * 4);
    return file.Close();
}

// --------------------------------------------------- cube and volume handles

D3D9CubeTexture::~D3D9CubeTexture()
{
    m_resource->video->ForgetObject(this);
}

D3D9CubeFace::~D3D9CubeFace()
{
    m_resource->video->ForgetObject(this);
}

D3D9VolumeTexture::~D3D9VolumeTexture()
{
    m_resource->video->ForgetObject(this);
}

D3D9VolumeSlice::~D3D9VolumeSlice()
{
    m_resource->video->ForgetObject(this);
}

dcVector2 D3D9CubeTexture::ImageSize() const
{
    float e = static_cast<float>(m_resource->edge);
    return {e, e};
}

TextureFormat D3D9CubeTexture::GetFormat() const
{
    return D3D9Video::FromGpuFormat(m_resource->format);
}

Texture* D3D9CubeTexture::GetFace(int32_t i)
{
    // The face remains the resource's property: callers must not delete it. An index outside 0 to
    // 5 gives null.
    return i >= 0 && i < 6 ? m_resource->faces[i] : nullptr;
}

float D3D9CubeFace::ImageWidth() const
{
    return static_cast<float>(m_resource->edge);
}

float D3D9CubeFace::ImageHeight() const
{
    return static_cast<float>(m_resource->edge);
}

TextureFormat D3D9CubeFace::GetFormat() const
{
    return D3D9Video::FromGpuFormat(m_resource->format);
}

TextureLock D3D9CubeFace::Lock(const dcIntRect* rect, int32_t level)
{
    if (!m_resource->platform)
        return {nullptr, 0};
    osGpuRect r = rect ? ToGpuRect(*rect) : osGpuRect{};
    // The same platform texture serves all faces; m_face picks the one to lock, and Unlock must
    // name the same face and level.
    osGpuLockedRect locked = m_resource->platform->Lock(level, m_face, rect ? &r : nullptr);
    return {locked.bits, locked.pitch};
}

void D3D9CubeFace::Unlock(int32_t level)
{
    if (m_resource->platform)
        m_resource->platform->Unlock(level, m_face);
}

float D3D9VolumeTexture::ImageWidth() const
{
    return static_cast<float>(m_resource->width);
}

float D3D9VolumeTexture::ImageHeight() const
{
    return static_cast<float>(m_resource->height);
}

TextureFormat D3D9VolumeTexture::GetFormat() const
{
    return D3D9Video::FromGpuFormat(m_resource->format);
}

int32_t D3D9VolumeTexture::GetDepth() const
{
    return m_resource->depth;
}

Texture* D3D9VolumeTexture::GetSlice(int32_t i)
{
    // Borrowed from the resource like a cube face, with null for an index out of range.
    return i >= 0 && i < static_cast<int32_t>(m_resource->slices.size()) ? m_resource->slices[i] : nullptr;
}

float D3D9VolumeSlice::ImageWidth() const
{
    return static_cast<float>(m_resource->width);
}

float D3D9VolumeSlice::ImageHeight() const
{
    return static_cast<float>(m_resource->height);
}

TextureFormat D3D9VolumeSlice::GetFormat() const
{
    return D3D9Video::FromGpuFormat(m_resource->format);
}
