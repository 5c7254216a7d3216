# Library sources that compile on their own, outside the batches (see
# dc_library).
set(DC_ALONE
  engine/gui/dcGUIScreen.cpp
  engine/physics/dcPhysicsCollision.cpp
  engine/render/FixedPixelProgram.cpp
  game/effects/dcEffectQuads.cpp
  game/effects/dcParticleRenderer.cpp
  game/modes/dcVurnCarChoice.cpp
  game/modes/dcVurnGame.cpp
  game/modes/dcVurnLoadScreen.cpp
  game/modes/dcVurnPed.cpp
  game/script/dcPedSoundActions.cpp
  game/script/dcPointTriggers.cpp
  game/vehicles/dcCarDrive.cpp
  game/vehicles/dcCarNet.cpp
  os/osFont.cpp
  os/osGpuDeviceDraw.cpp
  os/osMovie.cpp
  engine/physics/dcPhysicsGeom.cpp
  engine/physics/dcPhysicsJoint.cpp
  game/vehicles/dcCharacter.cpp
  game/vehicles/dcSpeedTrail.cpp
  game/vehicles/dcTrail.cpp
  game/weapons/dcExplosion.cpp
  game/effects/dcTrafficEffects.cpp
  game/population/dcTrafficCar.cpp
)
