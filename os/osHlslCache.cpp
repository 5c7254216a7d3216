/*
 * Keeps compile results on disk, one file per key hash, so that a later run can take them without
 * compiling. A store packs the key, the include records and the result into a payload, puts a
 * header with its length and hash in front and hands the bytes to osReplaceFile. A load reverses
 * this and reports a miss as soon as one check fails, so a damaged file costs a compile and
 * nothing more. Whether the recorded includes still match the present ones is not decided here;
 * osCompileHlsl does that after a load.
 */
#include "os/osHlslCache.h"

#include "os/osHlslWire.h"
#include "os/osReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// "DCHLSLC" and a format number; a file of another format is a miss.
constexpr char kMagic[8] = {'D', 'C', 'H', 'L', 'S', 'L', 'C', 0};
constexpr uint32_t kFormat = 1;
// Magic, format, payload length, payload hash.
constexpr size_t kHeaderSize = 8 + 4 + 4 + 8;

std::string Hex(uint64_t v)
{
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(v));
    return text;
}

bool ReadFile(const std::string& path, std::string& bytes)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // The size is bounded before the buffer is allocated, so an oversized file is refused without
    // reading it.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
              static_cast<uint64_t>(st.st_size) <= kHeaderSize + osHlslWireMaxMessage;
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        // A file cut short while we read is as damaged as one cut before.
        ok = got == bytes.size();
    }
    close(fd);
    return ok;
}

} // namespace

uint64_t osHlslHash(const void* data, size_t size, uint64_t seed)
{
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t h = seed;
    for (size_t i = 0; i < size; ++i) {
        // The xor comes before the multiplication, as in FNV-1a. Passing the hash of one piece as
        // the seed of the next gives the hash of both joined.
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

std::string osHlslDefaultCacheFolder()
{
    // The base directory specification ignores a relative XDG_CACHE_HOME.
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/dcengine/hlsl";
    const char* home = std::getenv("HOME");
    if (home && home[0] != 0)
        return std::string(home) + "/.cache/dcengine/hlsl";
    return std::string();
}

std::string osHlslEncodeCacheEntry(const osHlslCacheEntry& entry)
{
    osHlslWriter payload;
    payload.Str(entry.key);
    payload.U32(static_cast<uint32_t>(entry.includes.size()));
    for (const osHlslIncludeRecord& include : entry.includes) {
        payload.Str(include.name);
        payload.U8(include.found ? 1 : 0);
        payload.Str(include.bytes);
    }
    osHlslPutResult(payload, entry.ok, entry.result);

    // The header is written second because it carries the length and hash of the finished payload.
    // The field order here and above must match osHlslDecodeCacheEntry; a change to it needs a new
    // kFormat.
    osHlslWriter file;
    file.bytes.assign(kMagic, sizeof(kMagic));
    file.U32(kFormat);
    file.U32(static_cast<uint32_t>(payload.bytes.size()));
    file.U64(osHlslHash(payload.bytes.data(), payload.bytes.size()));
    return file.bytes + payload.bytes;
}

bool osHlslDecodeCacheEntry(const std::string& bytes, osHlslCacheEntry& entry)
{
    entry = osHlslCacheEntry();
    if (bytes.size() < kHeaderSize || bytes.compare(0, sizeof(kMagic), kMagic, sizeof(kMagic)) != 0)
        return false;
    osHlslReader header(bytes.data() + sizeof(kMagic), kHeaderSize - sizeof(kMagic));
    const uint32_t format = header.U32();
    const uint32_t length = header.U32();
    const uint64_t hash = header.U64();
    if (format != kFormat || length != bytes.size() - kHeaderSize)
        return false;
    const char* payload = bytes.data() + kHeaderSize;
    if (osHlslHash(payload, length) != hash)
        return false;

    osHlslReader r(payload, length);
    r.Str(entry.key, osHlslWireMaxMessage);
    const uint32_t includes = r.U32();
    // Each record takes at least its two lengths and its flag.
    if (!r.Ok() || includes > osHlslMaxIncludes || includes > r.Remaining() / 9)
        return false;
    // With 90 bytes left the check above admits at most 10 records, so a wrong count cannot make
    // this allocation far larger than the file warrants.
    entry.includes.resize(includes);
    for (osHlslIncludeRecord& include : entry.includes) {
        r.Str(include.name, osHlslWireMaxName);
        include.found = r.Bool();
        r.Str(include.bytes, osHlslWireMaxText);
    }
    // The loop does not test its reads one by one; they are judged here together. Bytes left over
    // after the result also count as damage, and the reset keeps a half-read entry from reaching
    // the caller.
    if (!r.Ok() || !osHlslGetResult(r, entry.ok, entry.result) || !r.Done()) {
        entry = osHlslCacheEntry();
        return false;
    }
    return true;
}

std::string osHlslCacheFile(const std::string& folder, const std::string& key)
{
    return folder + "/" + Hex(osHlslHash(key.data(), key.size())) + ".hlslc";
}

// Use the entry only after true: when the stored key differs, it already holds the other key's
// result.
bool osHlslCacheLoad(const std::string& folder, const std::string& key, osHlslCacheEntry& entry)
{
    std::string bytes;
    if (folder.empty() || !ReadFile(osHlslCacheFile(folder, key), bytes))
        return false;
    // Two keys of one hash share a file; the stored key tells them apart.
    return osHlslDecodeCacheEntry(bytes, entry) && entry.key == key;
}

bool osHlslCacheStore(const std::string& folder, const osHlslCacheEntry& entry)
{
    if (folder.empty())
        return false;
    std::error_code ec;
    // The error code is not tested, since the write below decides what the caller is told.
    std::filesystem::create_directories(folder, ec);
    const std::string bytes = osHlslEncodeCacheEntry(entry);
    std::string error;
    return osReplaceFile(osHlslCacheFile(folder, entry.key), bytes.data(), bytes.size(), error);
}

int osHlslCachePrune(const std::string& folder)
{
    return folder.empty() ? 0 : osRemoveDeadTemporaries(folder);
}
