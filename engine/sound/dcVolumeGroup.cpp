/*
 * Keeps the links between groups and members in step on both sides, and pushes volume changes down
 * by having members set their own volume again.
 */
#include "engine/sound/dcVolumeGroup.h"

dcVolumeNode::~dcVolumeNode()
{
    if (m_group != nullptr) {
        // RemoveMember would also call SetVolume, which must not happen on a node being destroyed.
        m_group->m_members.RemoveAt(m_group->m_members.IndexOf(this));
        m_group = nullptr;
    }
}

float dcVolumeNode::GroupVolume() const
{
    return m_group != nullptr ? m_group->GetEffectiveVolume() : 1.0f;
}

dcVolumeGroup::~dcVolumeGroup()
{
    for (dcVolumeNode* member : m_members) {
        member->m_group = nullptr;
    }
    m_members.Clear();
}

void dcVolumeGroup::SetVolume(float volume)
{
    m_volume = volume;
    for (int32_t i = 0; i < m_members.Count(); ++i) {
        dcVolumeNode* member = m_members[i];
        // A member that is itself a group repeats this for its own members, so the change reaches
        // the whole subtree.
        member->SetVolume(member->GetVolume());
    }
}

float dcVolumeGroup::GetEffectiveVolume() const
{
    return m_volume * GroupVolume();
}

void dcVolumeGroup::AddMember(dcVolumeNode* node)
{
    if (node == nullptr || node->m_group == this) {
        return;
    }
    // A group may not end up inside itself.
    for (const dcVolumeNode* up = this; up != nullptr; up = up->m_group) {
        if (up == node) {
            return;
        }
    }
    if (node->m_group != nullptr) {
        node->m_group->RemoveMember(node);
    }
    m_members.Add(node);
    node->m_group = this;
    node->SetVolume(node->GetVolume());
}

void dcVolumeGroup::RemoveMember(dcVolumeNode* node)
{
    const int32_t index = m_members.IndexOf(node);
    if (index < 0) {
        return;
    }
    m_members.RemoveAt(index);
    // Cleared before the volume is applied again, so GroupVolume already gives 1.
    node->m_group = nullptr;
    node->SetVolume(node->GetVolume());
}

bool dcVolumeGroup::HasMember(const dcVolumeNode* node) const
{
    for (const dcVolumeNode* member : m_members) {
        if (member == node) {
            return true;
        }
    }
    return false;
}
