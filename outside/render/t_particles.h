// Short-lived sprites of the world's effects (flashes, fireballs, smoke, dust, flames, marks on
// the ground): each particle is a quad facing the camera, or one lying flat on the ground, that
// moves, grows and fades with its age. The effect services add particles as requests come and
// draw the live ones every frame; a particle past its life is dropped.
//
// Times are the world's seconds (t_effect_clock). The list keeps at most a fixed number of
// particles: when it is full, the oldest goes, so that a world spawning effects at every tick
// neither grows the list nor allocates after the first frames.
#pragma once

#include <cstdint>
#include <vector>

#include "t_math.h"
#include "t_scene_view.h"

class i_timer;
namespace plat {
class t_device;
}

namespace outside {

// How a particle is blended: over the target by its alpha (smoke, dust, a fireball), added to it
// (flashes, flames, glows: they brighten whatever lies behind them), or laid flat on the ground
// by its alpha (marks).
enum t_particle_blend : uint8_t { PARTICLE_ALPHA = 0, PARTICLE_ADD = 1, PARTICLE_GROUND = 2 };

struct t_sprite_particle {
  t_vec3 at;                   // where it starts (metres)
  t_vec3 velocity;             // metres a second, slowing to a third by the end of its life
  float rise = 0;              // metres a second upward that it keeps (smoke rises)
  float born = 0;              // world seconds
  float life = 1;              // seconds
  float size0 = 1, size1 = 1;  // half width (metres) at birth and at the end of its life
  uint32_t colour = 0;         // 0x00RRGGBB
  float alpha = 1;             // the most it covers, 0..1
  float fade_in = 0;           // seconds over which it appears
  t_particle_blend blend = PARTICLE_ALPHA;
  // PARTICLE_GROUND: its half axes on the ground (size0 and size1 are then unused).
  t_vec3 axis_u, axis_v;
};

// The world's clock for effects: the timer's simulated seconds where the world has a timer, else
// the frames drawn at the window's step of 25 ms.
class t_effect_clock {
 public:
  static constexpr float FRAME_STEP = 0.025f;
  // The time now; called once a frame (it counts the frame where there is no timer).
  float frame(i_timer* timer);
  // The time of the last frame (0 before the first): requests that arrive between frames are
  // born then.
  float now() const { return m_now; }

 private:
  uint64_t m_frames = 0;
  float m_now = 0;
};

class t_particles {
 public:
  explicit t_particles(size_t most = 4096) : m_most(most) {}

  // Adds the particle, or drops it to keep the share of particles that are shown (below).
  void add(const t_sprite_particle& p);
  size_t size() const { return m_count; }
  // The share (0 to 1) of the particles added that are kept: of every 1/share particles one is
  // kept, in the order they come (the player's particle quantity). 1 keeps all.
  void set_share(float share);
  void clear() { m_count = 0, m_first = 0; }

  // Drops the particles whose life has ended by the time.
  void expire(float now);
  // Draws the live particles at the time: those on the ground first, then the blended ones,
  // then the added ones, none writing depth.
  void draw(plat::t_device* device, const t_scene_view& view, float now);

 private:
  std::vector<t_sprite_particle> m_ring;
  size_t m_most;
  size_t m_first = 0, m_count = 0;
  float m_share = 1.0f;
  float m_owed = 0.0f;  // the share of a particle earned and not yet kept
  std::vector<t_scene_vertex> m_vertices[3];
};

// Appends a soft round sprite facing the camera: an octagon of the half size about the centre,
// the colour's alpha at the centre fading to nothing at the rim (smoke, dust, flames, flashes).
void AddSoftSprite(std::vector<t_scene_vertex>& out, const t_scene_view& view, const t_vec3& centre, float half,
                   uint32_t colour);
// Appends a quad facing the camera along the segment from a to b, of the half width.
void AddRibbon(std::vector<t_scene_vertex>& out, const t_scene_view& view, const t_vec3& a, const t_vec3& b,
               float half_width, uint32_t colour_a, uint32_t colour_b);
// Appends a flat quad about the centre with the half axes.
void AddFlatQuad(std::vector<t_scene_vertex>& out, const t_vec3& centre, const t_vec3& u, const t_vec3& v,
                 uint32_t colour);
// Appends a box about the centre with the three half axes (at right angles), each face shaded by
// the sun as the models' boxes are.
void AddShadedBox(std::vector<t_scene_vertex>& out, const t_vec3& centre, const t_vec3 axes[3], uint32_t colour,
                  const t_vec3& to_sun);
// Draws the triangles with their colours added to the target (depth tested, not written).
void DrawAdded(plat::t_device* device, const t_scene_view& view, const std::vector<t_scene_vertex>& vertices);

}  // namespace outside
