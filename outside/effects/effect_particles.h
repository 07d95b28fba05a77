// How the effect services show what they are asked for: the particles of each effect request
// (explosion, muzzle flash, smoke, dust, marks, thrown earth) and the sprites of a burning fire.
// Sizes come from the requests (an explosion's from its weapon's calibre and its shell's charge),
// so a rifle's burst is a small flash and a howitzer's a fireball under a tall smoke column.
#pragma once

#include <cstdint>
#include <vector>

#include "render/t_particles.h"
#include "t_effect_req.h"

namespace outside {

// The radius (metres) of the explosion of a shell of the weapon and ammunition (either may be
// null: a small burst).
float ExplosionRadius(const t_effect_explosion& request);

// Adds the particles the request shows, born at the time; false for a request of no known type.
// The seed varies the sprites of one request from the next.
bool AddRequestParticles(const t_effect_req* request, float now, uint32_t seed, t_particles* out);

// A fire of the fire service as it burns: where it is, its extent (half width across, height)
// and flame length as started, and how long it burns.
struct t_fire_look {
  t_vec3 at;
  t_vec3 extent;
  float length = 3;
  float duration = 1;
  float age = 0;
  uint32_t seed = 0;
};

// Appends the sprites of the fire at its age: flames (added light) and the smoke above them
// (blended).
void AddFireSprites(const t_fire_look& fire, const t_scene_view& view, float now, std::vector<t_scene_vertex>* flames,
                    std::vector<t_scene_vertex>* smoke);

}  // namespace outside
