/*
 * Implements the ZIP reader's file callbacks over a C stream with one cached 64 KiB block. Open
 * allocates the ArchiveStream that the later callbacks receive, and Close frees it. Seek moves
 * only the logical position; Read goes to the file when that position lies outside the block. The
 * C stream's own position means nothing between calls, so every fread needs an fseek before it.
 */
#include "engine/files/dcArchiveIO.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint64_t kBlock = 64 * 1024;

struct ArchiveStream {
    FILE* file = nullptr;
    uint64_t size = 0;
    uint64_t pos = 0;
    // The block holds the file's bytes from blockStart up to, but not including, blockStart +
    // blockLength.
    uint64_t blockStart = 0;
    uint64_t blockLength = 0; // 0: no block loaded
    bool error = false;
    unsigned char block[kBlock];
};

// A short block is normal at the end of the file, so only a failed seek sets the flag; a failed
// fread shows up through ferror in Error.
bool LoadBlock(ArchiveStream* s, uint64_t start)
{
    if (fseeko(s->file, static_cast<off_t>(start), SEEK_SET) != 0) {
        s->error = true;
        return false;
    }
    size_t got = std::fread(s->block, 1, kBlock, s->file);
    s->blockStart = start;
    s->blockLength = got;
    return got > 0;
}

voidpf ZCALLBACK Open(voidpf, const void* filename, int mode)
{
    // The package is only ever read.
    if (!filename || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    FILE* f = std::fopen(static_cast<const char*>(filename), "rb");
    if (!f)
        return nullptr;
    auto* s = new ArchiveStream;
    s->file = f;
    if (fseeko(f, 0, SEEK_END) == 0) {
        off_t end = ftello(f);
        s->size = end > 0 ? static_cast<uint64_t>(end) : 0;
    }
    return s;
}

uLong ZCALLBACK Read(voidpf, voidpf stream, void* buf, uLong size)
{
    auto* s = static_cast<ArchiveStream*>(stream);
    auto* out = static_cast<unsigned char*>(buf);
    uLong done = 0;
    while (done < size && s->pos < s->size) {
        // With blockLength 0 this holds for every position, so a fresh stream loads before it
        // copies.
        if (s->pos < s->blockStart || s->pos >= s->blockStart + s->blockLength) {
            // Large reads bypass the block; small ones fill the aligned block.
            if (size - done >= kBlock) {
                if (fseeko(s->file, static_cast<off_t>(s->pos), SEEK_SET) != 0) {
                    s->error = true;
                    break;
                }
                size_t got = std::fread(out + done, 1, size - done, s->file);
                done += got;
                s->pos += got;
                break;
            }
            // Rounds down to a block boundary: position 70000 loads from 65536, and the copy then
            // starts at offset 4464.
            if (!LoadBlock(s, s->pos - s->pos % kBlock))
                break;
            // A block that came up short may end at or before the position; going on would copy
            // nothing forever or wrap the unsigned length below.
            if (s->pos >= s->blockStart + s->blockLength)
                break;
        }
        uint64_t offset = s->pos - s->blockStart;
        uint64_t n = s->blockLength - offset;
        if (n > size - done)
            n = size - done;
        std::memcpy(out + done, s->block + offset, n);
        done += static_cast<uLong>(n);
        s->pos += n;
    }
    return done;
}

uLong ZCALLBACK Write(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK Tell(voidpf, voidpf stream)
{
    return static_cast<ArchiveStream*>(stream)->pos;
}

// A position past the end is accepted, and Read then delivers 0 bytes there.
long ZCALLBACK Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* s = static_cast<ArchiveStream*>(stream);
    uint64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = s->pos; break;
    case ZLIB_FILEFUNC_SEEK_END: base = s->size; break;
    default: return -1;
    }
    s->pos = base + offset;
    return 0;
}

int ZCALLBACK Close(voidpf, voidpf stream)
{
    auto* s = static_cast<ArchiveStream*>(stream);
    int r = std::fclose(s->file);
    delete s;
    return r;
}

int ZCALLBACK Error(voidpf, voidpf stream)
{
    auto* s = static_cast<ArchiveStream*>(stream);
    return s->error || std::ferror(s->file) ? 1 : 0;
}

} // namespace

void dcFillArchiveIO(zlib_filefunc64_def* functions)
{
    functions->zopen64_file = Open;
    functions->zread_file = Read;
    functions->zwrite_file = Write;
    functions->ztell64_file = Tell;
    functions->zseek64_file = Seek;
    functions->zclose_file = Close;
    functions->zerror_file = Error;
    // The callbacks ignore this argument, since all their state is in the stream.
    functions->opaque = nullptr;
}
