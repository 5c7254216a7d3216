/*
 * Serves the members of a ZIP archive as read streams. Mounting walks the archive once and maps
 * each normalised name to its place in the central directory; lookups, wildcard searches and
 * folder listings then work on that map without touching the archive. Opening a member hands its
 * stored place to a new stream, which opens the archive again, jumps there and inflates forward as
 * it is read.
 */
#include "engine/files/dcPackageFileSystem.h"

#include "engine/core/dcLogger.h"
#include "engine/files/dcArchiveIO.h"
#include "os/osFiles.h"

#include <string>
#include <unzip.h>

namespace {

unzFile OpenArchive(const char* path)
{
    zlib_filefunc64_def io;
    dcFillArchiveIO(&io);
    return unzOpen2_64(path, &io);
}

// Changes case but not separators: "maps/a.x" becomes "MAPS/A.X" and matches no index key, since
// those hold backslashes.
dcString UpperCopy(const dcString& s)
{
    dcString u = dcString::FromBytes(s.c_str(), s.Length());
    u.ToUpper();
    return u;
}

// Upper case, backslash separators, no trailing backslash.
dcString NormaliseMemberName(const char* raw)
{
    dcString n = dcString::FromChars(raw);
    n.ToUpper();
    char* d = n.Data();
    for (int32_t i = 0; i < n.Length(); ++i)
        if (d[i] == '/')
            d[i] = '\\';
    // A directory entry "Maps/Town/" is thus indexed as "MAPS\TOWN", which FindFolders does not
    // take for a folder inside "MAPS".
    if (n.Length() > 0 && n[n.Length() - 1] == '\\')
        n = n.Substring(0, n.Length() - 1);
    return n;
}

} // namespace

dcPackageFileSystem::dcPackageFileSystem(const dcString& name) : m_name(name)
{
    // The working directory may be any length: build the path without a
    // fixed buffer, so a deep folder never leaves the package unmounted.
    std::string resolved = osResolvePath(name.c_str());
    // Made absolute because each member opens the archive again later, when the working directory
    // may have changed.
    if (resolved.empty() || resolved[0] != '/')
        resolved = osCurrentDirectory() + "/" + resolved;
    m_path = dcString::FromChars(resolved.c_str());

    unzFile zip = OpenArchive(m_path.c_str());
    if (!zip)
        return;
    if (unzGoToFirstFile(zip) == UNZ_OK) {
        for (;;) {
            char raw[1025];
            unz_file_info64 info;
            if (unzGetCurrentFileInfo64(zip, &info, raw, sizeof raw - 1, nullptr, 0, nullptr, 0) == UNZ_OK) {
                // minizip ends the name itself only when it is shorter than the 1024 bytes
                // offered; a longer one is cut there and ended by this byte.
                raw[sizeof raw - 1] = '\0';
                unz64_file_pos pos;
                if (unzGetFilePos64(zip, &pos) == UNZ_OK) {
                    // The first entry of a name wins.
                    m_members.emplace(NormaliseMemberName(raw),
                                      Position{pos.pos_in_zip_directory, pos.num_of_file});
                }
            }
            if (unzGoToNextFile(zip) == UNZ_END_OF_LIST_OF_FILE)
                break;
        }
    }
    unzClose(zip);
}

bool dcPackageFileSystem::ExistsForRead(const dcString& name)
{
    return m_members.count(UpperCopy(name)) != 0;
}

dcFile* dcPackageFileSystem::Open(const dcString& name)
{
    auto it = m_members.find(UpperCopy(name));
    if (it == m_members.end())
        return nullptr;
    auto* f = new dcPackageFile(name, m_path.c_str(), it->second);
    // The constructor sets size as its last step, so a negative one means a step failed; null lets
    // the next mount be asked.
    if (f->size < 0) {
        delete f;
        return nullptr;
    }
    return f;
}

dcStringArray dcPackageFileSystem::MemberNames() const
{
    dcStringArray names;
    for (const auto& member : m_members)
        names.Add(member.first);
    return names;
}

// "MAPS\TOWN.X" gives "MAPS\", "TOWN." and "X". The dot is sought after the last backslash, so a
// dot in a folder name does not split it.
void dcPackageFileSystem::SplitName(const dcString& name, dcString& folder, dcString& base, dcString& ext)
{
    int32_t slash = name.FindCharReverse('\\', 1);
    int32_t start = slash + 1;
    folder = name.Substring(0, start);
    dcString last = name.Mid(start);
    int32_t dot = last.FindCharReverse('.', 1);
    if (dot < 0) {
        base = last;
        ext = dcString::MakeEmpty();
    } else {
        base = last.Substring(0, dot + 1);
        ext = last.Mid(dot + 1);
    }
}

// Compares from the left until the pattern ends or meets '*', which accepts whatever follows.
// Letters of the name beyond the pattern are accepted too, so "X" matches "XML", and '?' also
// passes where the name has already ended.
bool dcPackageFileSystem::MatchPart(const dcString& pattern, const dcString& name)
{
    for (int32_t i = 0; i < pattern.Length(); ++i) {
        char p = pattern[i];
        if (p == '*')
            return true;
        if (p == '?')
            continue;
        if (i >= name.Length() || name[i] != p)
            return false;
    }
    return true;
}

bool dcPackageFileSystem::Find(dcStringArray& out, const dcString& pattern, bool keepDir, bool)
{
    const dcString upper = UpperCopy(pattern);
    dcString pFolder, pBase, pExt;
    SplitName(upper, pFolder, pBase, pExt);
    // Every match begins with the folder and the base's letters before its
    // first wildcard: in name order those members stand together, so only
    // they are split and matched, not the whole package.
    int32_t literal = 0;
    // For "MAPS\T*.X" the base is "T*.", so literal is 1 and the prefix is "MAPS\T".
    while (literal < pBase.Length() && pBase[literal] != '*' && pBase[literal] != '?')
        ++literal;
    const dcString prefix = upper.Substring(0, pFolder.Length() + literal);
    for (auto it = m_members.lower_bound(prefix); it != m_members.end(); ++it) {
        const dcString& key = it->first;
        if (!dcString::StartsWith(key, prefix))
            break;
        dcString folder, base, ext;
        SplitName(key, folder, base, ext);
        // The folder must be equal, so "MAPS\T\A.X" shares the prefix above but is left out, and
        // wildcards in a folder are plain characters.
        if (!dcString::Equals(folder, pFolder) || !MatchPart(pBase, base) || !MatchPart(pExt, ext))
            continue;
        out.Add(keepDir ? key : key.Mid(folder.Length()));
    }
    // Map order is already ascending within one folder.
    return out.Count() > 0;
}

dcPackageFile::dcPackageFile(const dcString& name, const char* archivePath,
                             const dcPackageFileSystem::Position& position)
    : dcFile(name)
{
    m_zip = OpenArchive(archivePath);
    if (!m_zip)
        return;
    unz64_file_pos pos{position.directoryOffset, position.index};
    unz_file_info64 info;
    if (unzGoToFilePos64(m_zip, &pos) != UNZ_OK ||
        unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return;
    // The reader would hand out the packed bytes of any other method as the
    // member's data.
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) {
        dcLogger::Error(dcGetLogger(),
                        "dcPackageFileSystem: %s is packed with compression method %lu, which cannot be read",
                        name.c_str(), static_cast<unsigned long>(info.compression_method));
        return;
    }
    if (unzOpenCurrentFile(m_zip) != UNZ_OK)
        return;
    m_open = true;
    // Sizes and positions are 32-bit here, so a larger member reports 2147483647.
    size = info.uncompressed_size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(info.uncompressed_size);
}

dcPackageFile::~dcPackageFile()
{
    if (m_zip) {
        if (m_open)
            unzCloseCurrentFile(m_zip);
        unzClose(m_zip);
    }
}

int32_t dcPackageFile::Tell()
{
    if (!m_open)
        return 0;
    return static_cast<int32_t>(unztell64(m_zip));
}

int32_t dcPackageFile::Read(void* buffer, int32_t count)
{
    // After a failed inflate reads give 0 until a backward Seek restarts the member.
    if (!m_open || count <= 0 || m_failed)
        return 0;
    int r = unzReadCurrentFile(m_zip, buffer, static_cast<unsigned>(count));
    if (r < 0) {
        // The reader's error code is never a length.
        m_failed = true;
        return 0;
    }
    return r;
}

bool dcPackageFile::Skip(int32_t n)
{
    char scratch[4096];
    while (n > 0) {
        int32_t chunk = n < static_cast<int32_t>(sizeof scratch) ? n : static_cast<int32_t>(sizeof scratch);
        // Goes through Read so that an inflate error also marks the stream failed; 0 means the
        // member ended early.
        int32_t got = Read(scratch, chunk);
        if (got <= 0)
            return false;
        n -= got;
    }
    return true;
}

// The offset counts from the current position, and the target is held between 0 and size. At 100
// of 120 bytes, Seek(50) skips 20, while Seek(-30) reopens the member and skips 70.
void dcPackageFile::Seek(int32_t offset)
{
    if (!m_open || offset == 0)
        return;
    int64_t target = static_cast<int64_t>(Tell()) + offset;
    if (target < 0)
        target = 0;
    if (target > size)
        target = size;
    if (offset < 0) {
        // Inflation runs forward only: start the member again.
        unzCloseCurrentFile(m_zip);
        // Cleared before skipping, since Read delivers nothing while it is set.
        m_failed = false;
        if (unzOpenCurrentFile(m_zip) != UNZ_OK) {
            // No member is open now, so Tell and Read give 0 and the destructor closes just the
            // archive.
            m_open = false;
            m_failed = true;
            return;
        }
        Skip(static_cast<int32_t>(target));
        return;
    }
    Skip(static_cast<int32_t>(target - Tell()));
}

bool dcPackageFileSystem::FindFolders(dcStringArray& out, const dcString& folder)
{
    std::string prefix = UpperCopy(folder).c_str();
    if (!prefix.empty() && prefix.back() != '\\')
        prefix += '\\';
    std::string last;
    for (const auto& member : m_members) {
        const std::string key = member.first.c_str();
        if (key.compare(0, prefix.size(), prefix) != 0)
            continue;
        // Only a name with a further backslash lies in a folder; a plain
        // member there is no folder.
        const size_t cut = key.find('\\', prefix.size());
        if (cut == std::string::npos || cut == prefix.size())
            continue;
        std::string name = key.substr(prefix.size(), cut - prefix.size());
        // Members of one folder stand together in the map, so comparing with the last name is
        // enough to drop repeats. For "Maps" the key "MAPS\TOWN\A.X" has its cut at 9 and gives
        // "TOWN".
        if (name == last)
            continue;
        last = name;
        out.Add(dcString::FromChars(name.c_str()));
    }
    return out.Count() > 0;
}
