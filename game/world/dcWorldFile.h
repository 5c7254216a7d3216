// The world file (.DCW) read in nine resumable steps, one section each, so
// that the load screen can draw between calls: header, collision mesh and
// world box, node graphs and decorations, render geometry, materials,
// meshes, static objects, dynamic objects, locators. Each step takes the
// sub-step counter the driver keeps (0 when the step begins, reset whenever
// a step returns exactly 1.0) and returns how far it has come.
//
// A file that fails the header test, or whose counts or indices do not fit
// the bytes that remain or the tables they index, is refused with a log
// line: the world is left empty and every later step reports itself done.
#pragma once

#include <array>
#include <cstdint>

class dcWorld;

using dcWorldLoadStep = float (*)(dcWorld& world, int32_t& subStep);

constexpr int32_t dcWorldLoadStepCount = 9;
// A collision mesh of at least this many triangles has its tree made on a
// worker thread while the next steps read on; the props' step reads its
// props meanwhile too, and its last call, which lays the lamps' pools on
// the mesh, waits (answering 0.9 each call) until the tree is in place. A thread starts in a tenth of a millisecond, and the tree of the
// demo city's few thousand triangles takes milliseconds: only a mesh whose
// tree is quicker to make than that is made at once.
constexpr int32_t dcWorldWorkerTreeTriangles = 4000;

// Puts a collision tree the worker has made in place and the mesh into the
// physics world; false while the worker is still at it.
bool dcWorldCollisionReady(dcWorld& world);

// Takes away the previous world (first call), then reads the world's file.
float dcLoadWorldHeader(dcWorld& world, int32_t& subStep);
float dcLoadWorldCollision(dcWorld& world, int32_t& subStep);
float dcLoadWorldGraphs(dcWorld& world, int32_t& subStep);
float dcLoadWorldRenderGeometry(dcWorld& world, int32_t& subStep);
float dcLoadWorldMaterials(dcWorld& world, int32_t& subStep);
float dcLoadWorldMeshes(dcWorld& world, int32_t& subStep);
float dcLoadWorldStaticObjects(dcWorld& world, int32_t& subStep);
float dcLoadWorldDynamicObjects(dcWorld& world, int32_t& subStep);
// Reads the locators and closes the file, reads the visibility cells, hands
// them the objects, then the speed cameras and drop points: four calls.
float dcLoadWorldLocators(dcWorld& world, int32_t& subStep);

// The nine steps in file order.
const std::array<dcWorldLoadStep, dcWorldLoadStepCount>& dcWorldLoadSteps();
