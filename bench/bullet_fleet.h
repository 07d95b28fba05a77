// A fleet of Bullet's raycast vehicles for the benchmarks that compare a chassis with it: boxes on
// wheels in one dynamics world on a height field of the benchmark's generated heights, every
// wheel driven with the same engine force and the front ones steered; stepped a warm-up first.
// Included only where Bullet is installed (CORE_BENCH_BULLET).
#pragma once

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "t_math.h"

namespace bench {

struct t_bullet_wheel {
  btVector3 mount;  // in the body's frame
  bool front;       // steered
};

struct t_bullet_vehicle_spec {
  float mass;
  btVector3 half_extents;
  std::vector<t_bullet_wheel> wheels;
  float wheel_radius, rest_length;
  float stiffness, compression, damping, travel_cm;
  float engine_force;  // per wheel
};

struct t_bullet_fleet {
  std::vector<float> heights;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::unique_ptr<btHeightfieldTerrainShape> ground_shape;
  std::unique_ptr<btRigidBody> ground;
  btBoxShape box;
  btDefaultVehicleRaycaster raycaster{&world};
  btRaycastVehicle::btVehicleTuning tuning;
  std::vector<std::unique_ptr<btDefaultMotionState>> motions;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;

  // heights: size x size, row by row along z, the map centred on the origin; one vehicle at each
  // start (x, z), 2 m above the ground, turned by heading.
  t_bullet_fleet(std::vector<float> h, uint32_t size, const std::vector<t_vec3>& starts, float heading,
                 const t_bullet_vehicle_spec& spec, int warm_up, float dt)
      : heights(std::move(h)), box(spec.half_extents) {
    const auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
    ground_shape = std::make_unique<btHeightfieldTerrainShape>(int(size), int(size), heights.data(), 1.0f, *lo, *hi, 1,
                                                               PHY_FLOAT, false);
    btRigidBody::btRigidBodyConstructionInfo gi(0, nullptr, ground_shape.get());
    gi.m_startWorldTransform.setOrigin(btVector3(0, (*lo + *hi) * 0.5f, 0));
    ground = std::make_unique<btRigidBody>(gi);
    world.addRigidBody(ground.get());
    tuning.m_suspensionStiffness = spec.stiffness;
    tuning.m_suspensionCompression = spec.compression;
    tuning.m_suspensionDamping = spec.damping;
    tuning.m_maxSuspensionTravelCm = spec.travel_cm;
    tuning.m_frictionSlip = 1.0f;
    tuning.m_maxSuspensionForce = 1e6f;
    btVector3 inertia;
    box.calculateLocalInertia(spec.mass, inertia);
    for (const t_vec3& at : starts) {
      const size_t cell =
          static_cast<size_t>(at.z + float(size / 2)) * size + static_cast<size_t>(at.x + float(size / 2));
      btTransform t(btQuaternion(btVector3(0, 1, 0), heading), btVector3(at.x, heights[cell] + 2.0f, at.z));
      motions.push_back(std::make_unique<btDefaultMotionState>(t));
      btRigidBody::btRigidBodyConstructionInfo ci(spec.mass, motions.back().get(), &box, inertia);
      bodies.push_back(std::make_unique<btRigidBody>(ci));
      bodies.back()->setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(bodies.back().get());
      vehicles.push_back(std::make_unique<btRaycastVehicle>(tuning, bodies.back().get(), &raycaster));
      btRaycastVehicle* v = vehicles.back().get();
      v->setCoordinateSystem(0, 1, 2);
      world.addVehicle(v);
      for (const t_bullet_wheel& w : spec.wheels)
        v->addWheel(w.mount, btVector3(0, -1, 0), btVector3(-1, 0, 0), spec.rest_length, spec.wheel_radius, tuning,
                    w.front);
      for (int k = 0; k < v->getNumWheels(); ++k) v->applyEngineForce(spec.engine_force, k);
    }
    for (int k = 0; k < warm_up; ++k) world.stepSimulation(dt, 0);
  }
};

}  // namespace bench
