// The program-wide list of the script node classes a dump can hold, each
// with the creator the dump reader makes it through. Built by the first
// script load and kept until the program exits.
#pragma once

#include "game/script/dcSerialize.h"
#include "game/script/dcTriggerMemory.h"

#include <cstdint>
#include <new>
#include <vector>

// The creator of one node class, its ClassID taken from the class identity.
template <typename Node>
class dcTriggerCreatorOf : public dcTriggerCreator {
public:
    static_assert(sizeof(Node) <= dcTriggerMemory::kLargest && alignof(Node) <= dcTriggerMemory::kAlignment,
                  "a node must fit the blocks nodes are carved from");
    dcTriggerCreatorOf() : dcTriggerCreator(Node::s_classInfo.id) {}
    dcEntity* Create() const override { return new (std::nothrow) Node; }
};

class dcTriggerFactory {
public:
    // Appends the 28 entries in their fixed order, unless the list already
    // has entries.
    static void Build();
    // The entries, in registration order; empty before Build.
    static const std::vector<const dcTriggerCreator*>& List();
    // Registers every entry with the reader, in list order.
    static void RegisterAll(dcSerializeReader& reader);
};
