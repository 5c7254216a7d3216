/*
 * Turns a text table of layers into folder entries, then holds the quoted includes of a source
 * tree against it. The table from ParseTable goes to CheckTree, which gathers the source files,
 * finds the entry owning each file's folder and the entry owning each included header, and
 * compares their layers. Both lookups return pointers into the same table, so two equal pointers
 * mean the same entry, and the table must stay unchanged during the check.
 */
#include "tools/layercheck/LayerCheck.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace layercheck {

std::vector<Folder> ParseTable(const std::string& text, std::vector<std::string>& errors)
{
    std::vector<Folder> table;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before any line is skipped, so the number in an error matches the text.
        ++number;
        auto hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string layer;
        // A line that is blank, or blank once its remark is cut, is passed over without an error.
        if (!(words >> layer))
            continue;
        Folder f;
        char* end = nullptr;
        long value = std::strtol(layer.c_str(), &end, 10);
        // The whole word must be a number: "2x" leaves end at 'x' and is refused, as are "-1" and
        // a layer with no folder after it.
        if (*end != '\0' || value < 0 || !(words >> f.path)) {
            errors.push_back("layer table line " + std::to_string(number) + ": expected <layer> <folder>");
            continue;
        }
        f.layer = static_cast<int>(value);
        std::string peer;
        while (words >> peer)
            f.peers.push_back(peer);
        table.push_back(f);
    }
    return table;
}

namespace {

bool IsSource(const fs::path& p)
{
    static const std::set<std::string> kinds = {".h", ".hpp", ".inl", ".c", ".cc", ".cpp"};
    return kinds.count(p.extension().string()) != 0;
}

// The table's folder that holds `dir`: the longest listed prefix.
const Folder* Owner(const std::vector<Folder>& table, const std::string& dir)
{
    const Folder* best = nullptr;
    for (const Folder& f : table) {
        // The slash test keeps "a/bc" out of "a/b", though the first three characters match.
        bool inside = dir == f.path || (dir.size() > f.path.size() && dir.compare(0, f.path.size(), f.path) == 0 &&
                                        dir[f.path.size()] == '/');
        // Strictly longer, so of two entries with the same path the first one wins.
        if (inside && (!best || f.path.size() > best->path.size()))
            best = &f;
    }
    return best;
}

std::string DirOf(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The quoted includes of a file, by line number.
std::vector<std::pair<int, std::string>> QuotedIncludes(const fs::path& file)
{
    std::vector<std::pair<int, std::string>> found;
    std::ifstream in(file);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] != '#')
            continue;
        // Skips blanks after the '#', so "#  include" counts too.
        i = line.find_first_not_of(" \t", i + 1);
        if (i == std::string::npos || line.compare(i, 7, "include") != 0)
            continue;
        size_t open = line.find('"', i + 7);
        // An include in angle brackets, with no quote on its line, is not checked.
        if (open == std::string::npos)
            continue;
        size_t close = line.find('"', open + 1);
        if (close == std::string::npos)
            continue;
        found.emplace_back(number, line.substr(open + 1, close - open - 1));
    }
    return found;
}

} // namespace

std::vector<std::string> CheckTree(const std::string& root, const std::vector<Folder>& table)
{
    std::vector<std::string> faults;
    std::set<std::string> tops;
    // "a/b" and "a/c" both give "a", and the set keeps it once, so no tree is walked twice; a path
    // without a slash is kept whole.
    for (const Folder& f : table)
        tops.insert(f.path.substr(0, f.path.find('/')));

    std::vector<std::string> files;
    for (const std::string& top : tops) {
        fs::path base = fs::path(root) / top;
        std::error_code ec;
        if (!fs::is_directory(base, ec))
            continue;
        for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->is_regular_file(ec) && IsSource(it->path()))
                files.push_back(fs::relative(it->path(), root, ec).generic_string());
        }
    }
    // Directory order is unspecified; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());

    for (const std::string& file : files) {
        const Folder* own = Owner(table, DirOf(file));
        if (!own) {
            faults.push_back(file + ": its folder is in no layer of the table");
            continue;
        }
        for (const auto& [line, header] : QuotedIncludes(fs::path(root) / file)) {
            std::string where = file + ":" + std::to_string(line) + ": includes \"" + header + "\"";
            // A bare name is a header beside the file.
            std::string dir = header.find('/') == std::string::npos ? DirOf(file) : DirOf(header);
            const Folder* target = Owner(table, dir);
            if (!target) {
                faults.push_back(where + ", which is in no layer of the table");
                continue;
            }
            // From layer 2, a header in layer 1 passes, one in layer 3 is a fault, and one in
            // another layer 2 folder needs the peer test below.
            if (target == own || target->layer < own->layer)
                continue;
            // Only the including folder's list is read, so a peer is allowed one way unless both
            // entries name each other.
            if (target->layer == own->layer &&
                std::find(own->peers.begin(), own->peers.end(), target->path) != own->peers.end())
                continue;
            faults.push_back(where + " from " + target->path + " (layer " + std::to_string(target->layer) +
                             "), not below " + own->path + " (layer " + std::to_string(own->layer) + ")");
        }
    }
    return faults;
}

} // namespace layercheck
