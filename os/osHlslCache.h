// The on-disk cache of compiled HLSL programs, one file per source and
// options, so that a second start of the game compiles nothing. Used by
// osCompileHlsl. A cache file is read as untrusted bytes: a damaged,
// truncated or foreign entry is a miss (and is rewritten by the compile
// that follows), never a result.
#pragma once

#include "os/osHlsl.h"

#include <string>
#include <vector>

// What one #include of a compile read: the name the source wrote, whether
// the file was found and its bytes.
struct osHlslIncludeRecord {
    std::string name;
    bool found = false;
    std::string bytes;
};

struct osHlslCacheEntry {
    // The source and every option that decides its compile, byte for byte,
    // with the compiler's identity; an entry of another key is no hit.
    std::string key;
    // The includes the compile read; the entry holds only while each still
    // reads the same.
    std::vector<osHlslIncludeRecord> includes;
    bool ok = false;
    osHlslResult result;
};

// Includes one compile may read; more means a damaged source.
constexpr size_t osHlslMaxIncludes = 256;

// $XDG_CACHE_HOME/dcengine/hlsl when that variable holds an absolute path,
// else $HOME/.cache/dcengine/hlsl; empty when neither is set.
std::string osHlslDefaultCacheFolder();

// A whole cache file.
std::string osHlslEncodeCacheEntry(const osHlslCacheEntry& entry);
bool osHlslDecodeCacheEntry(const std::string& bytes, osHlslCacheEntry& entry);

// The file that holds the entry of `key` in `folder`.
std::string osHlslCacheFile(const std::string& folder, const std::string& key);

// Reads the entry of `key`; false when there is none, or it is damaged or
// belongs to another key.
bool osHlslCacheLoad(const std::string& folder, const std::string& key, osHlslCacheEntry& entry);

// Writes the entry through a temporary file renamed over the old one, so a
// reader sees the old entry or the new one, never a part; creates the
// folder. False when the folder cannot be written (the cache is then
// merely cold).
bool osHlslCacheStore(const std::string& folder, const osHlslCacheEntry& entry);

// Removes the temporaries that killed writes left in the folder (one per
// kill); a write still running keeps its own. Returns how many went. The
// compiler runs it once per folder and process, before its first lookup.
int osHlslCachePrune(const std::string& folder);

// FNV-1a, 64 bits: names the cache files and checks their contents.
uint64_t osHlslHash(const void* data, size_t size, uint64_t seed = 14695981039346656037ull);
