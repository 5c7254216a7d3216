#include "os/osFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    return parts;
}

bool ListFolder(const std::string& dir, std::vector<std::string>& out)
{
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return false;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            out.push_back(n);
    }
    ::closedir(d);
    return true;
}

std::string Join(const std::string& dir, const std::string& name)
{
    return dir.empty() || dir == "/" ? dir + name : dir + "/" + name;
}

// Folder listings by upper-cased name, kept between lookups. A name that is
// not in a kept listing, or whose entry went away, makes us read the folder
// again, so a file replaced by one spelt in another case is still found.
class FolderCache {
public:
    bool Lookup(const std::string& dir, const std::string& component, std::string& found)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::string key = Upper(component);
        auto it = m_folders.find(dir);
        if (it != m_folders.end()) {
            auto hit = it->second.find(key);
            struct stat st;
            if (hit != it->second.end() && ::lstat(Join(dir, hit->second).c_str(), &st) == 0) {
                found = hit->second;
                return true;
            }
        }
        std::vector<std::string> names;
        if (!ListFolder(dir, names)) {
            m_folders.erase(dir);
            return false;
        }
        auto& entries = m_folders[dir];
        entries.clear();
        // Sorted order makes the choice between names that differ only in
        // case repeatable.
        std::sort(names.begin(), names.end());
        for (const std::string& n : names)
            entries.emplace(Upper(n), n);
        auto hit = entries.find(key);
        if (hit == entries.end())
            return false;
        found = hit->second;
        return true;
    }

private:
    std::mutex m_mutex;
    std::map<std::string, std::map<std::string, std::string>> m_folders;
};

FolderCache& Cache()
{
    static FolderCache* cache = new FolderCache;
    return *cache;
}

bool Exists(const std::string& p)
{
    struct stat st;
    return ::stat(p.empty() ? "." : p.c_str(), &st) == 0;
}

// One name against one pattern component, letters compared case-insensitively.
bool WildcardMatch(const char* p, const char* n)
{
    // Iterative glob with one backtrack point for the latest '*'.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n) {
        if (*p == '*') {
            star = p++;
            resume = n;
        } else if (*p == '?' ||
                   (*p && std::toupper(static_cast<unsigned char>(*p)) ==
                              std::toupper(static_cast<unsigned char>(*n)))) {
            ++p;
            ++n;
        } else if (star) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*')
        ++p;
    return *p == '\0';
}

} // namespace

std::string osResolvePath(const std::string& path)
{
    const bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\');
    std::string out = absolute ? "/" : "";
    bool onDisk = true; // false once a component is missing: the rest stays as given
    for (const std::string& part : SplitPath(path)) {
        std::string next = Join(out, part);
        if (onDisk && part != "." && part != "..") {
            if (!Exists(next)) {
                std::string found;
                if (Cache().Lookup(out, part, found))
                    next = Join(out, found);
                else
                    onDisk = false;
            }
        }
        out = next;
    }
    return out.empty() ? "." : out;
}

bool osFileExists(const std::string& path)
{
    if (path.empty())
        return false;
    struct stat st;
    return ::stat(osResolvePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool osFindFiles(const std::string& pattern, std::vector<std::string>& names)
{
    size_t cut = pattern.find_last_of("\\/");
    std::string folder = cut == std::string::npos ? "" : pattern.substr(0, cut);
    std::string mask = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    if (mask.empty())
        return false;
    // "*.*" also matches names without a dot, as the game's platform did.
    if (mask == "*.*")
        mask = "*";

    std::vector<std::string> all;
    if (!ListFolder(folder.empty() ? "" : osResolvePath(folder), all))
        return false;
    std::vector<std::pair<std::string, std::string>> hits;
    for (const std::string& n : all) {
        if (WildcardMatch(mask.c_str(), n.c_str()))
            hits.emplace_back(Upper(n), n);
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& h : hits)
        names.push_back(h.second);
    return !hits.empty();
}

std::string osCurrentDirectory()
{
    std::vector<char> buf(256);
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE || buf.size() > (1u << 20))
            return ".";
        buf.resize(buf.size() * 2);
    }
    return std::string(buf.data());
}
