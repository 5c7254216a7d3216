// The load steps' view of the open world file: typed reads, counts tested
// against the bytes that remain before anything is sized by them, indices
// tested against their tables, and the refusal of a damaged file (logged,
// the world emptied, the stream closed, so every later step is done at
// once).
#pragma once

#include "engine/core/dcQuaternion.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "engine/files/dcFile.h"

#include <cstdint>
#include <vector>

class dcWorld;
class dcWorldLoadState;

class dcWorldFileReader {
public:
    explicit dcWorldFileReader(dcWorld& world);

    // False when no file is open (none yet, refused, or closed).
    bool IsOpen() const { return m_file != nullptr; }
    dcMemoryFile& File() { return *m_file; }
    dcWorldLoadState& State() { return m_state; }
    dcWorld& World() { return m_world; }

    // Holds the next n bytes of a file still being read, or all there are:
    // the file comes in on a worker while the steps read what it holds.
    // Every read below asks for its bytes first.
    void Fill(int64_t n)
    {
        if (m_file)
            m_file->FillTo(int64_t{m_file->Tell()} + n);
    }
    // A record count: refused unless 0 <= n and n records of at least
    // minBytes each fit in what remains (of a file still being read, those
    // bytes are read first). A file that ends before the count
    // was cut short there: what was read stays, the count is 0 and the log
    // says so (once a load).
    bool Count(int32_t& n, int64_t minBytes, const char* what);
    // Logs, once a load, that the file ended before `what` when some read
    // went past its end.
    void NoteEnd(const char* what);
    // Refused unless lo <= value < size.
    bool Index(int32_t value, int32_t lo, int32_t size, const char* what);
    // A string whose length fits what remains.
    bool String(dcString& out, const char* what);
    // Exactly n bytes (n tested against what remains).
    bool Bytes(void* out, int64_t n, const char* what);
    bool Skip(int32_t n, const char* what);
    // Straight from the bytes held; the stream's own typed read only for a
    // field the file's end cuts, which it reads as zeros and notes.
    int32_t Int()
    {
        int32_t v;
        return m_file->Take(&v, sizeof v) || More(&v, sizeof v) ? v : m_file->ReadInt();
    }
    float Float()
    {
        float v;
        return m_file->Take(&v, sizeof v) || More(&v, sizeof v) ? v : m_file->ReadFloat();
    }
    uint8_t Byte()
    {
        uint8_t v;
        return m_file->Take(&v, sizeof v) || More(&v, sizeof v) ? v : m_file->ReadChar();
    }
    // Non-finite values are refused; one past the end reads as zeros.
    bool Vector(dcVector3& out, const char* what);
    bool Rotation(dcQuaternion& out, const char* what);

    // Logs "<file> is damaged: <what>", empties the world and closes the
    // file. Returns false, for the callers' returns.
    bool Refuse(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    // Past what is held: waits for the bytes of a file still coming in.
    bool More(void* out, int32_t n)
    {
        if (!m_file->Filling())
            return false;
        Fill(n);
        return m_file->Take(out, n);
    }

    dcWorld& m_world;
    dcWorldLoadState& m_state;
    dcMemoryFile* m_file;
};

// What one call of a sliced section came to.
enum class dcSlice {
    // The file was refused.
    kRefused,
    // Slice 0: the count was read and the table sized.
    kCounted,
    // A full slice was read; more calls follow.
    kFull,
    // The last records were read in a call that was not full.
    kDone,
};

// A section of `perCall` records a call: slice 0 reads the count (records
// of at least minBytes) and sizes the table anew; each later call reads
// record subStep - 1 onward, so the sub-step is 1 + the records read. A call
// that reads a full slice ends there even when it read the last record; the
// next call then reads none and is done.
template <typename T, typename ReadOne>
dcSlice dcReadSlice(dcWorldFileReader& r, int32_t& subStep, std::vector<T>& table, int64_t minBytes,
                    const char* what, int32_t perCall, ReadOne&& readOne)
{
    if (subStep == 0) {
        int32_t n;
        if (!r.Count(n, minBytes, what))
            return dcSlice::kRefused;
        table.clear();
        table.resize(static_cast<size_t>(n));
        ++subStep;
        return dcSlice::kCounted;
    }
    const int32_t count = static_cast<int32_t>(table.size());
    int32_t n = 0;
    for (; n < perCall && subStep - 1 < count; ++n) {
        if (!readOne(subStep - 1))
            return dcSlice::kRefused;
        ++subStep;
    }
    return n == perCall ? dcSlice::kFull : dcSlice::kDone;
}
