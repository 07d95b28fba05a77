// The block model's calls (t_block_services of engine/buildings/building_model.h) answered by
// the services of a world: the mesh service for the parts of the blocks mesh, the shape service
// for the overlap of two blocks and the environment for the texture inset. The services must
// outlive the binding; any of them may be null (its calls stay empty, the inset 0).
#pragma once

#include <string>

#include "building_model.h"
#include "i_crossman.h"
#include "i_env.h"
#include "i_meshman.h"

inline t_block_services block_services(i_meshman* meshman, int32_t mesh, i_crossman* crossman = nullptr,
                                       i_env* env = nullptr) {
  t_block_services blocks;
  if (meshman) {
    blocks.find_part = [meshman, mesh](const std::string& name) { return meshman->find_part(mesh, &name, 0); };
    blocks.part_box = [meshman, mesh](void* part, float* box) { return meshman->get_part(mesh, part, box) == 0; };
    blocks.part_name = [meshman, mesh](void* part, std::string* name) {
      return meshman->get_part_name(mesh, part, name) == 0;
    };
    blocks.part_mesh = [meshman, mesh](void* part) {
      plat::t_mesh* found = meshman->get_part_mesh(mesh, part);
      if (!found)
        if (void* loaded = meshman->load_part(mesh, part)) found = meshman->get_part_mesh(mesh, loaded);
      return found;
    };
  }
  if (crossman)
    blocks.boxes_overlap = [crossman](const t_box& a, const t_box& b) { return crossman->boxes_overlap(&a, &b) == 0; };
  if (env)
    if (const t_env_params* params = env->get_params()) blocks.texture_inset = params->texture_inset;
  return blocks;
}
