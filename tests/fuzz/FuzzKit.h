// What the fuzz targets share: a file system in memory, mounted as the only
// one, that serves each input under a game path (so reading an input never
// touches the disk); a temporary folder of the process for the readers that
// open paths themselves; and a log output that formats every line the
// readers write without printing it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// Lines the quiet output took (it touches every byte of each, so a line
// formatted from damaged data is checked by the sanitizers).
int64_t LoggedLines();

} // namespace fuzzkit
