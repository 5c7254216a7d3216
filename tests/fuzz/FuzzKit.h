// What the fuzz targets share: a file system in memory, mounted as the only
// one, that serves each input under a game path (so reading an input never
// touches the disk); a temporary folder of the process for the readers that
// open paths themselves; and a log output that formats every line the
// readers write without printing it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class dcFileSystem;

namespace fuzzkit {

// Once per process: mounts the memory file system and attaches the quiet
// log output at the most talkative level.
void Init();

// Serves bytes under a game path ("Shaders\\Fuzz.DCS"; either slash, any
// letter case), replacing what the path held.
void SetFile(const std::string& gamePath, const uint8_t* data, size_t size);
void SetFile(const std::string& gamePath, const std::string& bytes);
void RemoveFile(const std::string& gamePath);
// A file system (not owned) asked for what the memory holds not, as the
// next one in the mount list would be; null for none.
void SetBehind(dcFileSystem* fs);

// The process's own temporary folder, made on first use and removed when
// the process ends normally.
const std::string& TempFolder();
// Writes the bytes to a file of that folder and returns its full path;
// empty when it cannot be written.
std::string WriteTemp(const std::string& name, const uint8_t* data, size_t size);

// A game record's payload: the input's bytes after the first (which picks
// the record and its way), copied where the handlers may write into them,
// as into a scene's receive buffer. Null and 0 when there are none.
class Payload {
public:
    Payload(const uint8_t* data, size_t size);
    void* Bytes() { return m_bytes.empty() ? nullptr : m_bytes.data(); }
    int32_t Count() const { return static_cast<int32_t>(m_bytes.size()); }

private:
    std::vector<uint8_t> m_bytes;
};

// Lines the quiet output took (it touches every byte of each, so a line
// formatted from damaged data is checked by the sanitizers).
int64_t LoggedLines();

} // namespace fuzzkit
