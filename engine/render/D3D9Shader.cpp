/*
 * Ties one user of a shader to a shared effect: it holds the chosen style and, per style, the
 * chosen technique, and hands draw requests on to the effect. The constructor copies the shape of
 * the effect's tree of styles, techniques, passes and fragments into m_styles, so the same indices
 * reach a part of the effect and its caches. Calls that need a technique ask SelectedTechnique
 * first and do nothing when it answers -1. The caches hold pointers to binding records owned
 * elsewhere, so they are checked before fragments are applied and cleared when the parent changes.
 */
#include "engine/render/D3D9Shader.h"

#include "engine/files/ResourceFactory.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/ShaderEffect.h"

Shader* D3D9Shader::Load(D3D9Video* video, const dcString& name, bool& found)
{
    // A name that resolves to nothing still yields a handle, one without an effect, whose methods
    // answer -1, 0 or false. Callers must therefore look at `found` and not at the pointer.
    dcString resolved = dcShaderFactory().FindFile(name, true);
    found = !resolved.IsEmpty();
    auto* shader = new D3D9Shader(video, resolved);
    return shader;
}

D3D9Shader::D3D9Shader(D3D9Video* video, const dcString& name) : m_video(video)
{
    // Taken before any cache can fill, so that a record freed later shows up as a difference in
    // CheckBindings.
    m_generation = ShaderVarBlock::FreeGeneration();
    if (name.IsEmpty())
        return;
    m_effect = ShaderEffect::Acquire(video, name);
    for (const ShaderStyle& style : m_effect->styles) {
        StyleCaches sc;
        // The first technique is the choice until SelectTechnique is called for this style.
        sc.selected = 0;
        for (const ShaderTechnique& technique : style.techniques) {
            TechniqueCaches tc;
            for (const ShaderPass& pass : technique.passes) {
                PassCaches pc;
                // One pair of caches per fragment, at the fragment's own position. The tree is not
                // resized after construction, so a pointer from Caches stays good while the handle
                // lives.
                pc.fragments.resize(pass.fragments.size());
                tc.passes.push_back(std::move(pc));
            }
            sc.techniques.push_back(std::move(tc));
        }
        m_styles.push_back(std::move(sc));
    }
    m_style = 0;
}

D3D9Shader::~D3D9Shader()
{
    if (m_video) {
        // The line shader and shaders that were not found are not listed, and the device's
        // destructor unlists a shader before deleting it, so a missing entry is normal here.
        // ForgetObject runs in either case, since an unlisted shader can still be the bound one.
        int32_t listed = m_video->shaders.IndexOf(this);
        if (listed >= 0)
            m_video->shaders.RemoveAt(listed);
        m_video->ForgetObject(this);
    }
    ShaderEffect::Release(m_effect);
    m_effect = nullptr;
}

void D3D9Shader::ClearCaches()
{
    for (StyleCaches& s : m_styles)
        for (TechniqueCaches& t : s.techniques)
            for (PassCaches& p : t.passes)
                for (FragmentCaches& f : p.fragments) {
                    // Entries are nulled in place: each cache keeps its length and its address.
                    for (ShaderVarBinding*& b : f.vertex)
                        b = nullptr;
                    for (ShaderVarBinding*& b : f.pixel)
                        b = nullptr;
                }
}

void D3D9Shader::CheckBindings()
{
    uint32_t generation = ShaderVarBlock::FreeGeneration();
    // Tested for equality, not order, so a counter that wraps round still counts as changed.
    if (generation == m_generation)
        return;
    ClearCaches();
    m_generation = generation;
}

void D3D9Shader::SetParent(ShaderVarBlock* parent)
{
    // Compared before the base class stores the new parent; afterwards the two would always match.
    // Setting the same parent again keeps the caches.
    if (parent != GetParent())
        ClearCaches();
    ShaderVarBlock::SetParent(parent);
}

bool D3D9Shader::SelectStyle(const dcString& name)
{
    if (!m_effect)
        return false;
    for (size_t i = 0; i < m_effect->styles.size(); ++i) {
        // The first style of that name wins. An unknown name leaves the current style as it was,
        // and each style remembers its own technique, so switching back restores the earlier
        // choice.
        if (m_effect->styles[i].name == name) {
            m_style = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

int32_t D3D9Shader::SelectedTechnique() const
{
    if (!m_effect || m_style < 0 || m_style >= static_cast<int32_t>(m_styles.size()))
        return -1;
    // A style without techniques has nothing to select.
    const int32_t selected = m_styles[static_cast<size_t>(m_style)].selected;
    // `selected` starts at 0, so with an empty list 0 >= 0 gives -1.
    if (selected >= static_cast<int32_t>(m_effect->styles[static_cast<size_t>(m_style)].techniques.size()))
        return -1;
    return selected;
}

void D3D9Shader::SelectTechnique(int32_t level)
{
    if (!m_effect || m_style < 0 || m_style >= static_cast<int32_t>(m_styles.size()))
        return;
    const std::vector<ShaderTechnique>& techniques = m_effect->styles[static_cast<size_t>(m_style)].techniques;
    // Takes the first technique whose detailId reaches the level, or the last one when none does.
    // With detailIds 10, 20, 30, level 15 picks position 1 and level 40 picks position 2. An empty
    // list stores -1, which SelectedTechnique passes on as "none".
    int32_t chosen = static_cast<int32_t>(techniques.size()) - 1;
    for (size_t i = 0; i < techniques.size(); ++i) {
        if (techniques[i].detailId >= level) {
            chosen = static_cast<int32_t>(i);
            break;
        }
    }
    m_styles[static_cast<size_t>(m_style)].selected = chosen;
}

int32_t D3D9Shader::GetPassMask()
{
    int32_t technique = SelectedTechnique();
    if (technique < 0)
        return 0;
    const ShaderTechnique& t =
        m_effect->styles[static_cast<size_t>(m_style)].techniques[static_cast<size_t>(technique)];
    uint32_t mask = 0;
    // Bit n stands for pass index n: indices 0, 1 and 3 give 1 + 2 + 8 = 11. The index wraps at
    // 32, so 33 shares bit 1 with index 1.
    for (const ShaderPass& pass : t.passes)
        mask |= 1u << (static_cast<uint32_t>(pass.index) % 32u);
    return static_cast<int32_t>(mask);
}

int32_t D3D9Shader::Validate()
{
    if (SelectedTechnique() < 0)
        return -1;
    m_effect->Validate(m_style, m_styles[static_cast<size_t>(m_style)].selected, 0, this);
    // Read again after the effect's Validate, which was given this handle, so a selection changed
    // in there is the one returned.
    return m_styles[static_cast<size_t>(m_style)].selected;
}

void D3D9Shader::PreparePass(int32_t pass)
{
    if (SelectedTechnique() < 0)
        return;
    m_effect->Validate(m_style, m_styles[static_cast<size_t>(m_style)].selected, pass, this);
}

int32_t D3D9Shader::GetFragmentCount(int32_t pass)
{
    int32_t technique = SelectedTechnique();
    if (technique < 0)
        return 0;
    // Callers name a pass by number; FindPass turns it into the position in the `passes` list, or
    // a negative value when there is none.
    int32_t position = m_effect->FindPass(m_style, technique, pass);
    if (position < 0)
        return 0;
    return static_cast<int32_t>(m_effect->styles[static_cast<size_t>(m_style)]
                                    .techniques[static_cast<size_t>(technique)]
                                    .passes[static_cast<size_t>(position)]
                                    .fragments.size());
}

D3D9Shader::FragmentCaches* D3D9Shader::Caches(int32_t technique, int32_t passPosition, int32_t fragment)
{
    // Shares the range checks of the const overload. The cast only undoes the const added in this
    // line, as the object itself is not const here.
    return const_cast<FragmentCaches*>(static_cast<const D3D9Shader*>(this)->Caches(technique, passPosition, fragment));
}

const D3D9Shader::FragmentCaches* D3D9Shader::Caches(int32_t technique, int32_t passPosition, int32_t fragment) const
{
    if (m_style < 0 || m_style >= static_cast<int32_t>(m_styles.size()))
        return nullptr;
    const StyleCaches& s = m_styles[static_cast<size_t>(m_style)];
    if (technique < 0 || technique >= static_cast<int32_t>(s.techniques.size()))
        return nullptr;
    const TechniqueCaches& t = s.techniques[static_cast<size_t>(technique)];
    if (passPosition < 0 || passPosition >= static_cast<int32_t>(t.passes.size()))
        return nullptr;
    const PassCaches& p = t.passes[static_cast<size_t>(passPosition)];
    if (fragment < 0 || fragment >= static_cast<int32_t>(p.fragments.size()))
        return nullptr;
    return &p.fragments[static_cast<size_t>(fragment)];
}

const ShaderVarCache* D3D9Shader::VertexCache(int32_t technique, int32_t passPosition, int32_t fragment) const
{
    const FragmentCaches* c = Caches(technique, passPosition, fragment);
    return c ? &c->vertex : nullptr;
}

const ShaderVarCache* D3D9Shader::PixelCache(int32_t technique, int32_t passPosition, int32_t fragment) const
{
    const FragmentCaches* c = Caches(technique, passPosition, fragment);
    return c ? &c->pixel : nullptr;
}

bool D3D9Shader::ApplyFragment(int32_t pass, int32_t fragment)
{
    int32_t technique = SelectedTechnique();
    if (technique < 0)
        return false;
    // An unknown pass gives a negative position, which Caches answers with null, so no separate
    // test is needed.
    FragmentCaches* caches = Caches(technique, m_effect->FindPass(m_style, technique, pass), fragment);
    if (!caches)
        return false;
    // May clear the entries after `caches` was fetched: clearing works in place, so the pointer
    // still holds.
    CheckBindings();
    return m_effect->ApplyFragment(m_style, technique, pass, fragment, this, caches->vertex, caches->pixel);
}

void D3D9Shader::ApplyAll()
{
    int32_t technique = SelectedTechnique();
    if (technique < 0)
        return;
    CheckBindings();
    const ShaderTechnique& t =
        m_effect->styles[static_cast<size_t>(m_style)].techniques[static_cast<size_t>(technique)];
    const int32_t passes = static_cast<int32_t>(t.passes.size());
    for (int32_t i = 0; i < passes; ++i) {
        // Passes are applied by ascending number, not by list order. The first number without a
        // pass ends the whole walk.
        int32_t position = m_effect->FindPass(m_style, technique, i);
        if (position < 0)
            return;
        const int32_t fragments = static_cast<int32_t>(t.passes[static_cast<size_t>(position)].fragments.size());
        for (int32_t f = 0; f < fragments; ++f) {
            FragmentCaches* caches = Caches(technique, position, f);
            if (caches)
                m_effect->ApplyFragment(m_style, technique, i, f, this, caches->vertex, caches->pixel);
        }
    }
}
