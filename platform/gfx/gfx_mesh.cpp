// Meshes of 36-byte vertices over the device's buffers, and the ray test against them.
#include <cmath>
#include <cstring>

#include "gfx.h"
#include "gfx_resources.h"

namespace plat {

namespace {

// Takes over one reference to each buffer at construction and releases both on destruction, so
// whoever builds a mesh must not release them afterwards. Each lock call is passed straight to its
// buffer and needs the matching unlock.
class t_mesh_impl final : public t_mesh {
 public:
  t_mesh_impl(uint32_t faces, uint32_t vertices, t_vertex_buffer* vb, t_index_buffer* ib)
      : m_faces(faces), m_vertices(vertices), m_vb(vb), m_ib(ib) {}
  ~t_mesh_impl() override {
    m_vb->release();
    m_ib->release();
  }
  uint32_t get_num_faces() override { return m_faces; }
  uint32_t get_num_vertices() override { return m_vertices; }
  uint32_t get_fvf() override { return MESH_FVF; }
  int32_t lock_vertex_buffer(uint32_t flags, void** data) override { return m_vb->lock(0, 0, data, flags); }
  int32_t unlock_vertex_buffer() override { return m_vb->unlock(); }
  int32_t lock_index_buffer(uint32_t flags, void** data) override { return m_ib->lock(0, 0, data, flags); }
  int32_t unlock_index_buffer() override { return m_ib->unlock(); }

 private:
  uint32_t m_faces, m_vertices;
  t_vertex_buffer* m_vb;
  t_index_buffer* m_ib;
};

struct t_v3 {
  float x, y, z;
};
t_v3 sub(t_v3 a, t_v3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
t_v3 cross(t_v3 a, t_v3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(t_v3 a, t_v3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

int32_t create_mesh(uint32_t faces, uint32_t vertices, uint32_t, uint32_t fvf, t_device* device, t_mesh** out) {
  if (!out) return GFX_ERR_INVALID_CALL;
  *out = nullptr;
  // The vertex limit is what a 16-bit index can name, 0 to 65535. The face limit keeps the index
  // buffer's byte count within 32 bits: 2^24 faces take 100,663,296 bytes.
  if (!device || fvf != MESH_FVF || faces == 0 || vertices == 0 || vertices > 0x10000 || faces > (1u << 24))
    return GFX_ERR_INVALID_CALL;
  t_vertex_buffer* vb = nullptr;
  t_index_buffer* ib = nullptr;
  int32_t r = device->create_vertex_buffer(vertices * MESH_VERTEX_SIZE, 0, MESH_FVF, POOL_MANAGED, &vb);
  if (r != GFX_OK) return r;
  r = device->create_index_buffer(faces * 6, 0, FMT_INDEX16, POOL_MANAGED, &ib);
  // No mesh owns the vertex buffer yet, so it has to be released here or it would leak.
  if (r != GFX_OK) {
    vb->release();
    return r;
  }
  *out = new t_mesh_impl(faces, vertices, vb, ib);
  return GFX_OK;
}

// Tries the ray on each face in turn and keeps the nearest hit. The result only tells whether the
// test could run; hit tells whether a face was struck, and the other outputs are left untouched on
// a miss. The direction is not normalized, so distance counts in lengths of dir3: a face 10 units
// away along (0, 0, 2) gives 5.
int32_t intersect_mesh(t_mesh* mesh, const float* pos3, const float* dir3, int32_t* hit, uint32_t* face, float* u,
                       float* v, float* distance) {
  if (!mesh || !pos3 || !dir3) return GFX_ERR_INVALID_CALL;
  if (hit) *hit = 0;
  void* vdata = nullptr;
  void* idata = nullptr;
  if (mesh->lock_vertex_buffer(LOCK_READ_ONLY, &vdata) != GFX_OK) return GFX_ERR_INVALID_CALL;
  if (mesh->lock_index_buffer(LOCK_READ_ONLY, &idata) != GFX_OK) {
    mesh->unlock_vertex_buffer();
    return GFX_ERR_INVALID_CALL;
  }
  const auto* vb = static_cast<const uint8_t*>(vdata);
  const auto* ib = static_cast<const uint8_t*>(idata);
  const uint32_t nv = mesh->get_num_vertices(), nf = mesh->get_num_faces();
  auto vertex = [&](uint32_t i) {
    t_v3 p;
    // The position is the first 12 bytes of a vertex; copying it out asks no alignment of the
    // buffer.
    std::memcpy(&p, vb + static_cast<size_t>(i) * MESH_VERTEX_SIZE, sizeof p);
    return p;
  };
  const t_v3 origin{pos3[0], pos3[1], pos3[2]}, dir{dir3[0], dir3[1], dir3[2]};
  bool found = false;
  float best = 0, best_u = 0, best_v = 0;
  uint32_t best_face = 0;
  for (uint32_t f = 0; f < nf; ++f) {
    uint16_t idx[3];
    std::memcpy(idx, ib + static_cast<size_t>(f) * 6, sizeof idx);
    // An index past the vertices would read beyond the locked data, so the face is skipped but
    // still counts in the face numbers.
    if (idx[0] >= nv || idx[1] >= nv || idx[2] >= nv) continue;
    const t_v3 a = vertex(idx[0]), b = vertex(idx[1]), c = vertex(idx[2]);
    // Either side of the face: the determinant's sign is not looked at.
    const t_v3 e1 = sub(b, a), e2 = sub(c, a);
    const t_v3 p = cross(dir, e2);
    const float det = dot(e1, p);
    // Near zero the ray runs parallel to the face or the face has no area, and the division below
    // would blow up.
    if (std::fabs(det) < 1e-12f) continue;
    const float inv = 1.0f / det;
    const t_v3 s = sub(origin, a);
    // fu weighs corner b, fv corner c, and a gets the rest. With a (0,0,0), b (1,0,0), c (0,1,0),
    // origin (0.25,0.5,-2) and direction (0,0,1), det is -1, fu 0.25, fv 0.5 and t 2.
    const float fu = dot(s, p) * inv;
    if (fu < 0 || fu > 1) continue;
    const t_v3 q = cross(s, e1);
    const float fv = dot(dir, q) * inv;
    if (fv < 0 || fu + fv > 1) continue;
    const float t = dot(e2, q) * inv;
    // Faces behind the origin are dropped; the negated test also turns away NaN, which t < 0 would
    // let through.
    if (!(t >= 0) || !std::isfinite(t)) continue;
    // The strict comparison leaves a tie with the lower-numbered face.
    if (!found || t < best) {
      found = true;
      best = t;
      best_u = fu;
      best_v = fv;
      best_face = f;
    }
  }
  mesh->unlock_index_buffer();
  mesh->unlock_vertex_buffer();
  if (hit) *hit = found ? 1 : 0;
  if (found) {
    if (face) *face = best_face;
    if (u) *u = best_u;
    if (v) *v = best_v;
    if (distance) *distance = best;
  }
  return GFX_OK;
}

}  // namespace plat
