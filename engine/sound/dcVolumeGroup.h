// Volumes that multiply down a tree: a voice (or a group) belongs to at most
// one group, and its effective volume is its own volume times the group's
// effective volume. The engine and the front end keep their groups (music,
// effects, menu sounds) for the whole run. Main thread only.
#pragma once

#include "engine/core/dcArray.h"

class dcVolumeGroup;

class dcVolumeNode {
public:
    dcVolumeNode() = default;
    dcVolumeNode(const dcVolumeNode&) = delete;
    dcVolumeNode& operator=(const dcVolumeNode&) = delete;

    // Stores the own volume and recomputes what depends on it.
    virtual void SetVolume(float volume) { m_volume = volume; }
    virtual float GetVolume() { return m_volume; }
    // Leaves its group.
    virtual ~dcVolumeNode();

    dcVolumeGroup* GetGroup() const { return m_group; }

protected:
    friend class dcVolumeGroup;

    // The group's effective volume, 1 without a group.
    float GroupVolume() const;

    dcVolumeGroup* m_group = nullptr; // not owned
    float m_volume = 1.0f;
};

class dcVolumeGroup : public dcVolumeNode {
public:
    dcVolumeGroup() = default;
    // Members still listed lose their group (and keep their own volume).
    ~dcVolumeGroup() override;

    // Stored as given (not clamped); every member then re-applies its own
    // volume, so the change reaches voices at once.
    void SetVolume(float volume) override;
    // Own volume x the parent group's effective volume.
    float GetEffectiveVolume() const;

    // Appends the node (taking it from any group it was in), sets its group
    // and re-applies its own volume.
    void AddMember(dcVolumeNode* node);
    // Takes the node out, clears its group and re-applies its own volume.
    void RemoveMember(dcVolumeNode* node);

    int32_t MemberCount() const { return m_members.Count(); }
    // Whether the node is listed here now (a deleted member has left).
    bool HasMember(const dcVolumeNode* node) const;

private:
    friend class dcVolumeNode;

    dcArray<dcVolumeNode*> m_members;
};
