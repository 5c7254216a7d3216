/*
 * Builds the world, the scene and the unit meshes in order of dependence, and publishes the layer
 * through one global pointer that the free functions read, answering null without a layer.
 */
#include "game/world/dcGameLayer.h"

#include "engine/net/dcServerScene.h"
#include "engine/render/dcMesh.h"

namespace {

dcGameLayer* g_gameLayer = nullptr;

} // namespace

dcGameLayer::dcGameLayer(Video* video)
{
    SetName("Game");
    SetFlags(RefusesEngineInput);
    g_gameLayer = this;
    m_world = std::make_unique<dcWorld>(video);
    m_scene = new dcServerScene;
    m_scene->AddListener(&m_world->GetGrid());
    m_unitBox = std::make_unique<dcMesh>(dcString::FromChars("Models\\UnitBox.DCM"));
    m_unitSphere = std::make_unique<dcMesh>(dcString::FromChars("Models\\UnitSphere.DCM"));
    m_unitBox->SetParent(m_world.get());
    m_unitSphere->SetParent(m_world.get());
}

dcGameLayer::~dcGameLayer()
{
    // The meshes have the world as parent, so they go before it.
    m_unitBox.reset();
    m_unitSphere.reset();
    // The scene lets its entities and its listener go; the world's objects
    // then leave no scene behind.
    delete m_scene;
    m_scene = nullptr;
    m_world.reset();
    if (g_gameLayer == this)
        g_gameLayer = nullptr;
}

dcGameLayer* dcGameLayer::Get()
{
    return g_gameLayer;
}

dcWorld* dcGetWorld()
{
    return g_gameLayer ? &g_gameLayer->GetWorld() : nullptr;
}

dcGameMode* dcGetGameMode()
{
    return g_gameLayer ? g_gameLayer->GetGame() : nullptr;
}
