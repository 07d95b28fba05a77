// The flora manager "i_floraman": forwards every flora request to the flora kinds of its group
// and, while the world records (modes 2 and 3), logs the sphere and shape requests so that
// MSG_PACK_STATE can hand them to a peer, whose MSG_UNPACK_STATE repeats them on its own kinds.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "h_factory.h"
#include "h_prop_dialog.h"
#include "h_unit.h"
#include "i_floraman.h"
#include "i_objman.h"
#include "t_field_list.h"
#include "t_state_buffer.h"

namespace {

// Wire types of the log records.
enum : uint32_t { LOG_SPHERE = 0, LOG_SHAPE = 1 };

// Bytes of a record after its type word: a sphere request, and a shape request without the
// characters of its object's name.
constexpr size_t SPHERE_BYTES = 16 + 4 * 4;
constexpr size_t SHAPE_BYTES = 88 + 12 + 4 + 4 + 4;

uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

float BitsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

class h_floraman final : public i_floraman {
 public:
  explicit h_floraman(t_create_ctx* ctx) : i_floraman(ctx->objman, "i_floraman:" + ctx->instance, OF_CACHED) {
    if (!LoadFields(ctx) && m_owner) m_owner->AddToGroup(this, "land");
    static const t_handler_entry table[] = {
        {MSG_EDIT, Handler(&h_floraman::OnEdit), 0},
        {MSG_DEFAULTS, Handler(&h_floraman::OnDefaults), 0},
        {MSG_LINK, Handler(&h_floraman::OnLink), 0},
        {MSG_PACK_STATE, Handler(&h_floraman::OnPackState), 0},
        {MSG_UNPACK_STATE, Handler(&h_floraman::OnUnpackState), 0},
    };
    AddHandlers(table, std::size(table));
  }

  int32_t affect_sphere(const t_sphere* sphere, float a, float b, float c, uint32_t d) override {
    if (!sphere) return 0;
    for (i_floraeff* kind : m_kinds) kind->affect_sphere(sphere, a, b, c, d);
    if (IsRecording()) {
      t_record r;
      r.type = LOG_SPHERE;
      r.sphere = *sphere;
      r.words[0] = FloatBits(a);
      r.words[1] = FloatBits(b);
      r.words[2] = FloatBits(c);
      r.words[3] = d;
      m_log.push_back(std::move(r));
    }
    return 0;
  }

  int32_t affect_shape(const t_node_box* box, const t_vec3* velocity, float mass, h_unit* object, uint32_t c) override {
    if (!box || !velocity) return 0;
    for (i_floraeff* kind : m_kinds) kind->affect_shape(box, velocity, mass, object, c);
    if (IsRecording()) {
      t_record r;
      r.type = LOG_SHAPE;
      r.box = *box;
      r.velocity = *velocity;
      r.words[1] = FloatBits(mass);
      r.words[3] = c;
      // The name is taken now: the unit may be gone by the time the log is packed.
      if (object && m_owner) {
        if (const std::string* name = m_owner->NameOf(object)) r.object = *name;
      }
      m_log.push_back(std::move(r));
    }
    return 0;
  }

  // Nothing changes when no kind fells a plant and nothing is logged; the answer is 0 as ever.
  // Every kind is asked, also after one that is not clear: a kind keeps what it found near the
  // bounds, and the part boxes that follow then cost a clear kind next to nothing.
  int32_t shape_clear(const t_vec3* lo, const t_vec3* hi, float reach, int32_t* answer) override {
    if (!lo || !hi || !answer || IsRecording()) return 1;
    bool clear = true;
    for (i_floraeff* kind : m_kinds) {
      int32_t kind_answer = 1;
      if (kind->shape_clear(lo, hi, reach, &kind_answer) != 0) clear = false;
    }
    if (!clear) return 1;
    *answer = 0;
    return 0;
  }

  int32_t test_segment(t_flora_query* query) override {
    if (!query) return 1;
    int32_t result = 1;
    const t_vec3 d = query->to - query->from;
    for (i_floraeff* kind : m_kinds) {
      // A kind whose plants the segment passes clear of near the cell answers nothing.
      t_flora_bounds bounds;
      t_flora_window window;
      if (kind->get_bounds(&bounds) == 0 &&
          !(window.build(bounds, query->from, d) && window.open(window.fraction(query->cell_x, query->cell_z))))
        continue;
      if (kind->test_segment(query) == 0) result = 0;
    }
    return result;
  }

  // The kinds' bounds together: the highest top and the widest reach; unknown when one kind's
  // are. Without kinds nothing can be met.
  int32_t get_bounds(t_flora_bounds* bounds) override {
    if (!bounds) return 1;
    t_flora_bounds all{std::numeric_limits<float>::lowest(), 0.0f};
    for (i_floraeff* kind : m_kinds) {
      t_flora_bounds b;
      if (kind->get_bounds(&b) != 0) return 1;
      all.top = std::max(all.top, b.top);
      all.reach = std::max(all.reach, b.reach);
    }
    *bounds = all;
    return 0;
  }

 protected:
  void DescribeFields(t_field_list& f) override { f.links({}).str("Flora directory", m_group); }

 private:
  // One logged request. Sphere: the sphere and the words a, b, c (float bits) and d. Shape: the
  // box, the velocity, the mass (float bits) in word 1, the last argument in word 3 and the
  // unit's full name (empty without a unit).
  struct t_record {
    uint32_t type = LOG_SPHERE;
    t_sphere sphere;
    uint32_t words[4] = {0, 0, 0, 0};
    t_node_box box{};
    t_vec3 velocity;
    std::string object;
  };

  int32_t OnEdit(t_msg* msg) {
    t_prop_item items[] = {{PT_STRING, &m_group, "Flora directory"}};
    EditProperties(this, msg, items, std::size(items));
    return 0;
  }

  int32_t OnDefaults(t_msg*) {
    m_group = "flora";
    return 0;
  }

  // The kinds are the members of the flora group that are flora kinds, in the group's order; a
  // member of any other class is left out, so no request reaches it.
  int32_t OnLink(t_msg*) {
    m_kinds.clear();
    if (!m_owner) return 0;
    t_strings names;
    m_owner->ListObjects(names, m_group.c_str());
    for (const std::string& name : names) {
      h_object* found = nullptr;
      if (m_owner->FindObject(name, &found) != 0 || !found) continue;
      if (auto* kind = dynamic_cast<i_floraeff*>(found)) {
        m_kinds.push_back(kind);
      } else {
        Log("flora: " + name + " in group \"" + m_group + "\" is not a flora kind and is left out");
      }
    }
    return 0;
  }

  int32_t OnPackState(t_msg* msg) {
    t_state_buffer* buffer = t_state_buffer::from_msg(msg);
    if (!buffer) return 1;
    if (!IsRecording() || m_log.empty()) return 0;
    buffer->write_dword(static_cast<uint32_t>(m_log.size()));
    for (const t_record& r : m_log) {
      buffer->write_dword(r.type);
      if (r.type == LOG_SPHERE) {
        buffer->write_vec3(r.sphere.centre);
        buffer->write_float(r.sphere.radius);
        for (uint32_t w : r.words) buffer->write_dword(w);
      } else {
        buffer->write_vec3(r.box.position);
        buffer->write_vec3(r.box.half_extents);
        buffer->write_matrix(r.box.matrix);
        buffer->write_vec3(r.velocity);
        buffer->write_dword(r.words[1]);
        buffer->write_string(r.object);
        buffer->write_dword(r.words[3]);
      }
    }
    m_log.clear();
    return 0;
  }

  // Replays a log from a peer. The bytes are not trusted: the replay ends at the first record
  // that is not whole, and a count or a name length is never believed beyond the bytes left.
  int32_t OnUnpackState(t_msg* msg) {
    t_state_buffer* buffer = t_state_buffer::from_msg(msg);
    if (!buffer) return 1;
    if (IsRecording()) return 0;
    uint32_t count = 0;
    if (!buffer->read_dword(&count)) return 0;
    i_floraman* self = this;
    for (uint32_t n = 0; n < count; ++n) {
      uint32_t type = 0;
      if (!buffer->read_dword(&type) || type > LOG_SHAPE) break;
      if (type == LOG_SPHERE) {
        if (buffer->remaining() < SPHERE_BYTES) return Refuse(n, "sphere", buffer->remaining());
        t_sphere s;
        uint32_t w[4];
        buffer->read_vec3(&s.centre);
        buffer->read_float(&s.radius);
        for (uint32_t& word : w) buffer->read_dword(&word);
        self->affect_sphere(&s, BitsFloat(w[0]), BitsFloat(w[1]), BitsFloat(w[2]), w[3]);
        continue;
      }
      if (buffer->remaining() < SHAPE_BYTES) return Refuse(n, "shape", buffer->remaining());
      t_node_box box{};
      t_vec3 velocity;
      uint32_t mass = 0, last = 0;
      std::string name;
      buffer->read_vec3(&box.position);
      buffer->read_vec3(&box.half_extents);
      buffer->read_matrix(&box.matrix);
      buffer->read_vec3(&velocity);
      buffer->read_dword(&mass);
      if (!buffer->read_string(name)) return Refuse(n, "shape", buffer->remaining());
      if (!buffer->read_dword(&last)) return Refuse(n, "shape", buffer->remaining());
      // Only a unit can run over flora: a name that finds nothing, or an object of another
      // class, drops the request.
      h_object* found = nullptr;
      h_unit* unit = nullptr;
      if (!name.empty() && m_owner && m_owner->FindObject(name, &found) == 0) unit = dynamic_cast<h_unit*>(found);
      if (unit) self->affect_shape(&box, &velocity, BitsFloat(mass), unit, last);
    }
    return 0;
  }

  int32_t Refuse(uint32_t record, const char* what, size_t left) {
    Log("flora: the " + std::string(what) + " request " + std::to_string(record) + " of a replayed log is cut short (" +
        std::to_string(left) + " bytes left)");
    return 0;
  }

  std::vector<i_floraeff*> m_kinds;
  std::string m_group = "flora";  // "Flora directory"
  std::vector<t_record> m_log;
};

h_object* CreateFloraman(t_create_ctx* ctx) { return new h_floraman(ctx); }

}  // namespace

REGISTER_CLASS("i_floraman", CreateFloraman);
