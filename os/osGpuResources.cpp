/*
 * Moves data between memory and GL objects for textures, buffers and occlusion queries, and
 * deletes GL objects when their owners are destroyed. Texture data goes out through Lock and
 * Unlock or through LoadFrom, and both end in UploadLevel except where the driver has to compress
 * the pixels. m_written records which levels have been uploaded, so Lock knows when to read one
 * back. Buffers keep a full memory copy instead and send just the locked range. Each GL call here
 * follows m_device->Use() and has its own m_device->CountGl(), a pairing to keep when adding
 * calls.
 */
#include "os/osGpuResources.h"

#include "os/osGpuDevice.h"
#include "os/osGpuGL.h"
#include "os/osGpuSurface.h"

#include <algorithm>
#include <cstring>

// Returns null for Unknown, for negative values and for values past the last row, so callers test
// the pointer before using it.
const osGpuGlFormat* osGpuGlFormatOf(osGpuFormat format)
{
    // Rows are found by the numeric value of the format, so their order must match the enum. The
    // last four entries say what a shader reads as red, green, blue and alpha: A8 is stored in a
    // red-only texture, so its alpha comes from GL_RED. Compressed rows have no pixel format or
    // type because their uploads pass the internal format.
    static const osGpuGlFormat table[] = {
        /* Unknown */ {0, 0, 0, {0, 0, 0, 0}},
        /* A8R8G8B8 */ {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
        /* X8R8G8B8 */ {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}},
        /* R8G8B8 */ {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}},
        /* A8 */ {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}},
        /* DXT1 */ {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
        /* DXT3 */ {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
        /* DXT5 */ {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
        /* R32F */ {GL_R32F, GL_RED, GL_FLOAT, {GL_RED, GL_ONE, GL_ONE, GL_ONE}},
        /* R16F */ {GL_R16F, GL_RED, GL_HALF_FLOAT, {GL_RED, GL_ONE, GL_ONE, GL_ONE}},
        /* L16 */ {GL_R16, GL_RED, GL_UNSIGNED_SHORT, {GL_RED, GL_RED, GL_RED, GL_ONE}},
        /* L8 */ {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}},
        /* A4R4G4B4 */ {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
        /* R5G6B5 */ {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}},
        /* X1R5G5B5 */ {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}},
    };
    int32_t i = static_cast<int32_t>(format);
    if (i <= 0 || i >= static_cast<int32_t>(sizeof(table) / sizeof(table[0])))
        return nullptr;
    return &table[i];
}

// ---------------------------------------------------------------- textures

osGpuTexture::~osGpuTexture()
{
    if (!m_device)
        return;
    m_device->Use();
    m_device->ForgetTexture(this);
    if (m_name) {
        m_device->CountGl();
        glDeleteTextures(1, &m_name);
    }
}

// Halves the width once per level and stops at 1: a width of 5 gives 5, 2, 1, 1. The level must
// already be valid, since it is used as a shift count.
int32_t osGpuTexture::LevelWidth(int32_t level) const
{
    return std::max(1, m_width >> level);
}

int32_t osGpuTexture::LevelHeight(int32_t level) const
{
    return std::max(1, m_height >> level);
}

bool osGpuTexture::ValidLevelFace(int32_t level, int32_t face) const
{
    if (level < 0 || level >= m_levels)
        return false;
    return face >= 0 && face < FaceCount();
}

osGpuTexture::LockState* osGpuTexture::FindLock(int32_t level, int32_t face)
{
    for (LockState& l : m_locks)
        if (l.level == level && l.face == face)
            return &l;
    return nullptr;
}

// Hands out a pointer into a memory copy of the whole level, so the pitch is that of the full
// level even for a small rectangle. Locking a level and face that are already locked returns the
// same copy with the earlier edits in it. Locks on other levels may come and go meanwhile: moving
// a LockState keeps its byte storage where it is.
osGpuLockedRect osGpuTexture::Lock(int32_t level, int32_t face, const osGpuRect* rect)
{
    if (m_type == osGpuResourceType::VolumeTexture || !ValidLevelFace(level, face))
        return {nullptr, 0};
    int32_t w = LevelWidth(level);
    int32_t h = LevelHeight(level);
    int32_t pitch = osGpuRowPitch(m_format, w);
    size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > w || rect->bottom > h || rect->left >= rect->right ||
            rect->top >= rect->bottom)
            return {nullptr, 0};
        // Block formats are addressed in 4x4 blocks, so the corner rounds down to its block. For a
        // DXT1 level 64 wide the pitch is 128, and left 8, top 4 gives 1 * 128 + 2 * 8 = 144.
        if (osGpuIsCompressed(m_format))
            offset = static_cast<size_t>(rect->top / 4) * pitch +
                     static_cast<size_t>(rect->left / 4) * osGpuFormatBytes(m_format);
        else
            offset = static_cast<size_t>(rect->top) * pitch + static_cast<size_t>(rect->left) * osGpuFormatBytes(m_format);
    }
    LockState* lock = FindLock(level, face);
    if (!lock) {
        m_locks.push_back({level, face, {}});
        lock = &m_locks.back();
        lock->bytes.assign(static_cast<size_t>(pitch) * osGpuRowCount(m_format, h), 0);
        // Unlock sends the entire level, so existing contents have to be fetched first or the
        // pixels the caller leaves alone would be overwritten with zeros.
        if (Written(level, face))
            ReadRaw(level, face, lock->bytes);
    }
    return {lock->bytes.data() + offset, pitch};
}

// Uploads the whole level whatever rectangle was locked, then drops the copy, after which pointers
// from Lock are dead.
void osGpuTexture::Unlock(int32_t level, int32_t face)
{
    LockState* lock = FindLock(level, face);
    if (!lock)
        return;
    UploadLevel(level, face, lock->bytes.data());
    // The index is worked out from the element's address, which holds because m_locks has not
    // changed since FindLock.
    m_locks.erase(m_locks.begin() + (lock - m_locks.data()));
}

// Expects bytes to cover the full level. Does nothing when the format has no GL row or the texture
// has no GL name.
void osGpuTexture::UploadLevel(int32_t level, int32_t face, const void* bytes, int32_t rowPixels)
{
    const osGpuGlFormat* gl = osGpuGlFormatOf(m_format);
    if (!gl || !m_name)
        return;
    m_device->Use();
    int32_t w = LevelWidth(level);
    int32_t h = LevelHeight(level);
    int32_t size = osGpuRowPitch(m_format, w) * osGpuRowCount(m_format, h);
    // GL counts the row length in pixels, not bytes, which is why callers divide their pitch by
    // the pixel size.
    if (rowPixels) {
        m_device->CountGl();
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPixels);
    }
    m_device->CountGl();
    // The direct-access calls treat a cube as a stack of six layers, so the face is passed as the
    // z offset with a depth of 1.
    if (m_type == osGpuResourceType::CubeTexture) {
        if (osGpuIsCompressed(m_format))
            glCompressedTextureSubImage3D(m_name, level, 0, 0, face, w, h, 1, gl->internalFormat, size, bytes);
        else
            glTextureSubImage3D(m_name, level, 0, 0, face, w, h, 1, gl->format, gl->type, bytes);
    } else {
        if (osGpuIsCompressed(m_format))
            glCompressedTextureSubImage2D(m_name, level, 0, 0, w, h, gl->internalFormat, size, bytes);
        else
            glTextureSubImage2D(m_name, level, 0, 0, w, h, gl->format, gl->type, bytes);
    }
    // The row length is context state and would skew later uploads of packed rows if it were left
    // set.
    if (rowPixels) {
        m_device->CountGl();
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    Written(level, face) = 1;
    // Lower levels are rebuilt after each upload of level 0, so anything put in them by hand
    // before that is replaced.
    if (level == 0 && (m_usage & osGpuUsage::AutoGenMips) && m_levels > 1) {
        m_device->CountGl();
        glGenerateTextureMipmap(m_name);
    }
}

bool osGpuTexture::ReadRaw(int32_t level, int32_t face, std::vector<uint8_t>& bytes)
{
    const osGpuGlFormat* gl = osGpuGlFormatOf(m_format);
    if (!gl || !m_name || !ValidLevelFace(level, face))
        return false;
    m_device->Use();
    int32_t w = LevelWidth(level);
    int32_t h = LevelHeight(level);
    int32_t size = osGpuRowPitch(m_format, w) * osGpuRowCount(m_format, h);
    // Sized exactly to the packed level, the same size Lock allocates for its copy.
    bytes.resize(size);
    m_device->CountGl();
    if (osGpuIsCompressed(m_format))
        glGetCompressedTextureSubImage(m_name, level, 0, 0, face, w, h, 1, size, bytes.data());
    else
        glGetTextureSubImage(m_name, level, 0, 0, face, w, h, 1, gl->format, gl->type, size, bytes.data());
    return true;
}

bool osGpuTexture::Read(int32_t level, int32_t face, std::vector<uint32_t>& argb)
{
    if (m_type == osGpuResourceType::VolumeTexture || !m_name || !ValidLevelFace(level, face))
        return false;
    int32_t w = LevelWidth(level);
    int32_t h = LevelHeight(level);
    if (osGpuIsCompressed(m_format)) {
        // GL decompresses: the pixels come from the driver's decoder, not ours.
        m_device->Use();
        argb.resize(static_cast<size_t>(w) * h);
        m_device->CountGl();
        glGetTextureSubImage(m_name, level, 0, 0, face, w, h, 1, GL_BGRA, GL_UNSIGNED_BYTE,
                             static_cast<GLsizei>(argb.size() * 4), argb.data());
        return true;
    }
    // Reading back ignores the texture's swizzle, so the raw bytes go through osGpuDecodeRect,
    // which applies the format's own rules, such as opaque alpha for X8R8G8B8.
    std::vector<uint8_t> raw;
    if (!ReadRaw(level, face, raw))
        return false;
    return osGpuDecodeRect(raw.data(), osGpuRowPitch(m_format, w), m_format, {0, 0, w, h}, argb);
}

// Takes the cheapest route that fits: a direct upload, a repacked copy, or decoding to ARGB,
// resizing and encoding again. The size of the source is not passed in, so the caller must make
// sure that srcRect lies inside it.
bool osGpuTexture::LoadFrom(int32_t level, int32_t face, const void* bits, int32_t pitch, osGpuFormat srcFormat,
                            const osGpuRect& srcRect)
{
    if (m_type == osGpuResourceType::VolumeTexture || !ValidLevelFace(level, face) || !bits)
        return false;
    int32_t w = LevelWidth(level);
    int32_t h = LevelHeight(level);
    int32_t rw = srcRect.right - srcRect.left;
    int32_t rh = srcRect.bottom - srcRect.top;
    if (rw <= 0 || rh <= 0 || srcRect.left < 0 || srcRect.top < 0)
        return false;
    // Same format, whole level: the bytes go over as they are (no second
    // round of block compression), in one upload straight from the caller's
    // rows whenever GL can step over their pitch.
    if (srcFormat == m_format && srcRect.left == 0 && srcRect.top == 0 && rw == w && rh == h) {
        int32_t rowBytes = osGpuRowPitch(m_format, w);
        int32_t rows = osGpuRowCount(m_format, h);
        if (pitch < rowBytes)
            return false;
        // With one row the pitch is never used to step, so any pitch that is long enough will do.
        if (pitch == rowBytes || rows == 1) {
            UploadLevel(level, face, bits);
            return true;
        }
        int32_t pixelBytes = osGpuFormatBytes(m_format);
        // The row length can only express whole pixels. A8R8G8B8 with a pitch of 32 becomes 8
        // pixels, but R8G8B8 with a pitch of 16 does not divide by 3 and has to be repacked below.
        if (!osGpuIsCompressed(m_format) && pixelBytes > 0 && pitch % pixelBytes == 0) {
            UploadLevel(level, face, bits, pitch / pixelBytes);
            return true;
        }
        // Rows are block rows for compressed formats, so this copy works for them too.
        std::vector<uint8_t> packed(static_cast<size_t>(rowBytes) * rows);
        for (int32_t r = 0; r < rows; ++r)
            std::memcpy(packed.data() + static_cast<size_t>(r) * rowBytes,
                        static_cast<const uint8_t*>(bits) + static_cast<size_t>(r) * pitch, rowBytes);
        UploadLevel(level, face, packed.data());
        return true;
    }
    std::vector<uint32_t> decoded;
    if (!osGpuDecodeRect(bits, pitch, srcFormat, srcRect, decoded))
        return false;
    std::vector<uint32_t> sized;
    // When the rectangle already has the level's size this is a plain copy.
    osGpuResample(decoded, rw, rh, sized, w, h);
    // osGpuEncodePixels refuses block formats, so the resized ARGB pixels go straight to GL.
    if (osGpuIsCompressed(m_format)) {
        // GL compresses ARGB data handed to a block-compressed texture.
        m_device->Use();
        m_device->CountGl();
        if (m_type == osGpuResourceType::CubeTexture)
            glTextureSubImage3D(m_name, level, 0, 0, face, w, h, 1, GL_BGRA, GL_UNSIGNED_BYTE, sized.data());
        else
            glTextureSubImage2D(m_name, level, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, sized.data());
        // This path bypasses UploadLevel and must set the flag itself, or a later Lock would start
        // from zeros.
        Written(level, face) = 1;
        return true;
    }
    std::vector<uint8_t> encoded;
    int32_t encodedPitch = 0;
    if (!osGpuEncodePixels(sized, w, h, m_format, encoded, encodedPitch))
        return false;
    // The encoder packs rows without padding, which is the layout UploadLevel assumes when no row
    // length is given.
    UploadLevel(level, face, encoded.data());
    return true;
}

// ----------------------------------------------------------------- buffers

osGpuBuffer::~osGpuBuffer()
{
    if (!m_device)
        return;
    m_device->Use();
    m_device->ForgetBuffer(this);
    if (m_name) {
        m_device->CountGl();
        glDeleteBuffers(1, &m_name);
    }
}

// Gives out the memory copy directly and notes which bytes Unlock must send. Several locks may be
// open at once, and a single Unlock ends them all.
void* osGpuBuffer::Lock(int32_t offset, int32_t size, uint32_t flags)
{
    int32_t total = Size();
    if (offset < 0 || size < 0 || offset > total)
        return nullptr;
    if (size == 0)
        size = total - offset;
    // Compared by subtraction so that a large size cannot overflow offset + size.
    if (size > total - offset)
        return nullptr;
    // Tells the driver that the old GL contents need not be kept. The memory copy is left as it
    // was.
    if ((flags & osGpuLock::Discard) && m_name) {
        m_device->Use();
        m_device->CountGl();
        glInvalidateBufferData(m_name);
    }
    if ((flags & osGpuLock::ReadOnly) == 0) {
        // Overlapping write locks merge into one span: 0..16 and 64..80 are sent as 0..80. An
        // empty span left by a read-only lock is not merged, since its 0 would stretch a write at
        // 64 back to the start.
        if (m_locked && m_lockEnd > m_lockBegin) {
            m_lockBegin = std::min(m_lockBegin, offset);
            m_lockEnd = std::max(m_lockEnd, offset + size);
        } else {
            m_lockBegin = offset;
            m_lockEnd = offset + size;
        }
    } else if (!m_locked) {
        // An empty range makes Unlock skip the upload after a purely read-only lock.
        m_lockBegin = m_lockEnd = 0;
    }
    m_locked = true;
    return m_bytes.data() + offset;
}

void osGpuBuffer::Unlock()
{
    if (!m_locked)
        return;
    m_locked = false;
    if (m_lockEnd > m_lockBegin && m_name) {
        m_device->Use();
        m_device->CountGl();
        glNamedBufferSubData(m_name, m_lockBegin, m_lockEnd - m_lockBegin, m_bytes.data() + m_lockBegin);
    }
    m_lockBegin = m_lockEnd = 0;
}

// Drops any open lock along with its pending range, then sends the zeros for the whole buffer, so
// the memory copy and GL agree.
void osGpuBuffer::Empty()
{
    m_locked = false;
    m_lockBegin = m_lockEnd = 0;
    std::fill(m_bytes.begin(), m_bytes.end(), uint8_t{0});
    if (m_name && !m_bytes.empty()) {
        m_device->Use();
        m_device->CountGl();
        glNamedBufferSubData(m_name, 0, static_cast<GLsizeiptr>(m_bytes.size()), m_bytes.data());
    }
}

// ------------------------------------------------- declarations, surfaces

osGpuDecl::~osGpuDecl()
{
    if (!m_device)
        return;
    m_device->Use();
    m_device->ForgetDecl(this);
    if (m_vao) {
        m_device->CountGl();
        glDeleteVertexArrays(1, &m_vao);
    }
}

osGpuDepthSurface::~osGpuDepthSurface()
{
    if (!m_device)
        return;
    m_device->Use();
    m_device->ForgetDepthSurface(this);
    if (m_name) {
        m_device->CountGl();
        glDeleteRenderbuffers(1, &m_name);
    }
}

// ----------------------------------------------------------------- queries

osGpuQuery::~osGpuQuery()
{
    if (!m_device || !m_name)
        return;
    m_device->Use();
    m_device->CountGl();
    glDeleteQueries(1, &m_name);
}

// GL allows one active GL_SAMPLES_PASSED query at a time, so Begin and End pairs of different
// queries must not overlap. Clearing m_ended stops GetResult from asking about a running query.
void osGpuQuery::Begin()
{
    m_device->Use();
    m_device->CountGl();
    glBeginQuery(GL_SAMPLES_PASSED, m_name);
    m_ended = false;
}

void osGpuQuery::End()
{
    m_device->Use();
    m_device->CountGl();
    glEndQuery(GL_SAMPLES_PASSED);
    m_ended = true;
}

// Polls without waiting and leaves samples untouched when it returns false, so the caller can
// simply ask again later.
bool osGpuQuery::GetResult(uint32_t& samples, bool flush)
{
    if (!m_ended)
        return false;
    m_device->Use();
    if (flush) {
        m_device->CountGl();
        glFlush();
    }
    GLuint available = 0;
    m_device->CountGl();
    // Asked first because fetching GL_QUERY_RESULT before it is ready would stall until the GPU
    // catches up.
    glGetQueryObjectuiv(m_name, GL_QUERY_RESULT_AVAILABLE, &available);
    if (!available)
        return false;
    GLuint result = 0;
    m_device->CountGl();
    glGetQueryObjectuiv(m_name, GL_QUERY_RESULT, &result);
    samples = result;
    return true;
}

// ---------------------------------------------------------------- programs

osGpuProgram::~osGpuProgram()
{
    if (!m_device)
        return;
    m_device->Use();
    m_device->ForgetProgram(this);
    if (m_name) {
        m_device->CountGl();
        glDeleteProgram(m_name);
    }
}
