// The layer check: reads the layer table and the sources below a tree's
// layered folders, and names every include that reaches a layer above its
// own file's. Used by the `dclayercheck` tool that runs with the tests.
#pragma once

#include <string>
#include <vector>

namespace layercheck {

struct Folder {
    int layer = 0;
    std::string path;               // relative to the tree, forward slashes
    std::vector<std::string> peers; // same-layer folders it may also use
};

// Parses the table's text; a malformed line is reported in `errors`.
std::vector<Folder> ParseTable(const std::string& text, std::vector<std::string>& errors);

// Scans every source file under the table's top-level folders of `root` and
// returns one line per fault: an include from a layer above (or a same-layer
// folder not named as a peer), an include of a folder in no layer, or a
// source file in a folder that the table does not list.
std::vector<std::string> CheckTree(const std::string& root, const std::vector<Folder>& table);

} // namespace layercheck
