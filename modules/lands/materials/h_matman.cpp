/*
 * Holds the terrain's material table and the painted map of materials and colours, and keeps a
 * texture in step with those colours. OnLink registers for generation and applies the level's
 * parameters; successive MSG_ENABLE messages then build the material field, the lit colours and
 * the final colours, in that order. Disc and cell painting changes m_cover at once, while the
 * rectangles it marks in m_dirty wait for OnTick, which copies them to the texture in batches.
 * Such changes are also handed to Record; OnPackState writes the logged ones to a buffer, and
 * OnUnpackState repeats a peer's log through the same painting methods.
 */
#include "h_matman.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "h_factory.h"
#include "h_pdfile.h"
#include "h_prop_dialog.h"
#include "i_coldet.h"
#include "i_env.h"
#include "i_generprior.h"
#include "i_landman.h"
#include "i_matgen.h"
#include "i_noise.h"
#include "i_objman.h"
#include "i_pal.h"
#include "i_random.h"
#include "i_tactics.h"
#include "i_texman.h"
#include "i_timer.h"
#include "t_field_list.h"
#include "t_material_table.h"
#include "t_state_buffer.h"

namespace {

// SetDefaults copies as many bytes as m_key_colors holds, so the two arrays must stay the same
// length. If KEY_COLORS grows without new values here, the added entries are 0.
constexpr uint32_t DEFAULT_KEY_COLORS[h_matman::KEY_COLORS] = {0xffffffff, 0xffffff80, 0xff80c080, 0xff806030,
                                                               0xff608040, 0xff808040, 0xff605040, 0xffffffff};
constexpr float RADIANS_TO_DEGREES = 57.29578f;
constexpr float DEGREES_TO_RADIANS = 0.017453292f;
// Seven words of four bytes: kind, x, y, z, radius, id and color. OnUnpackState divides the bytes
// left by this to count whole records, so a field added to the struct must also be added to the
// writing and reading loops; the assertion stops the build until this number is looked at.
constexpr size_t CHANGE_BYTES = 28;
static_assert(sizeof(t_material_change) == CHANGE_BYTES);

h_object* CreateMatman(t_create_ctx* ctx) { return new h_matman(ctx); }

}  // namespace

REGISTER_CLASS("i_matman", CreateMatman);

h_matman::h_matman(t_create_ctx* ctx) : i_matman(ctx->objman, "i_matman:" + ctx->instance, OF_CACHED) {
  // The defaults go in before the load, so whatever the stream does not bring, or brings cut
  // short, still has a value.
  SetDefaults();
  if (!LoadFields(ctx) && m_owner) m_owner->AddToGroup(this, "land");
  // get_material_at_height reads this copy. It is taken after the load so that it holds the loaded
  // table, and again in OnLink once the level has changed the table.
  std::memcpy(m_base, m_table, sizeof m_table);
  static const t_handler_entry table[] = {
      {MSG_EDIT, Handler(&h_matman::OnEdit), 0},
      {MSG_DEFAULTS, Handler(&h_matman::OnDefaults), 0},
      {MSG_TICK, Handler(&h_matman::OnTick), 0},
      {MSG_LINK, Handler(&h_matman::OnLink), 0},
      {MSG_ENABLE, Handler(&h_matman::OnEnable), 0},
      {MSG_PACK_STATE, Handler(&h_matman::OnPackState), 0},
      {MSG_UNPACK_STATE, Handler(&h_matman::OnUnpackState), 0},
  };
  AddHandlers(table, std::size(table));
  // Only the tactics link is not critical. The methods below still test the pointers they use,
  // because a resolved name may leave its member null.
  const t_link links[] = {
      Link(m_landman_name, &m_landman, LF_CRITICAL), Link(m_matgen_name, &m_matgen, LF_CRITICAL),
      Link(m_texman_name, &m_texman, LF_CRITICAL),   Link(m_pal_name, &m_pal, LF_CRITICAL),
      Link(m_noise_name, &m_noise_gen, LF_CRITICAL), Link(m_timer_name, &m_timer, LF_CRITICAL),
      Link(m_env_name, &m_env, LF_CRITICAL),         Link(m_generprior_name, &m_generprior, LF_CRITICAL),
      Link(m_coldet_name, &m_coldet, LF_CRITICAL),   Link(m_random_name, &m_random, LF_CRITICAL),
      Link(m_tactics_name, &m_tactics, 0),
  };
  AddLinks(links, std::size(links));
}

h_matman::~h_matman() = default;

// Serves both the constructor and MSG_DEFAULTS. It leaves m_base, the link names and the generated
// map alone. Several values stand a second time as the fallback of a range in DescribeFields, such
// as 5 for m_initial_pow2 and 0.25 for m_delay, and the two places must be changed together.
void h_matman::SetDefaults() {
  default_materials(m_table);
  std::memcpy(m_key_colors, DEFAULT_KEY_COLORS, sizeof m_key_colors);
  m_error_amount = 0.5f;
  m_error_seed = 0x23091981;
  m_error_modulation = 0xffffffff;
  m_draw_normals = 0;
  m_amplitude = 0.5f;
  m_roughness = 0.5f;
  m_initial_pow2 = 5;
  m_roughness_power = 1.5f;
  m_radiosity_seed = 0x12345678;
  m_max_burns = 100;
  m_delay = 0.25f;
  m_priority = 3000;
  m_priority_final = 7700;
  m_priority_radiosity = -1;
  m_use_radiosity = 1;
  m_radiosity_rays = 8;
  m_radiosity_range = 100.0f;
  m_radiosity_k = 0.75f;
  m_light_k = 0.9f;
  m_window_size = 2;
  m_radiosity_angle = 1.5707964f;
  m_highlight = 0xff808080;
}

void h_matman::DescribeFields(t_field_list& f) {
  f.links({&m_landman_name, &m_matgen_name, &m_texman_name, &m_pal_name, &m_noise_name, &m_timer_name, &m_env_name,
           &m_generprior_name, &m_coldet_name, &m_random_name, &m_tactics_name});
  // The table and the key colours are raw bytes, taken whole or not at all.
  f.custom(
      "material table",
      [this](t_bin_reader& in) {
        // The bytes land in a local table first, so a short read leaves m_table whole instead of
        // half overwritten. As the struct is stored raw, a change to the layout of t_material
        // changes the stored form too.
        t_material table[MAT_COUNT];
        if (in.read_bytes(table, sizeof table, "material table")) std::memcpy(m_table, table, sizeof table);
      },
      [this](t_bin_writer& out) { out.write_bytes(m_table, sizeof m_table); });
  f.custom(
      "key colours",
      [this](t_bin_reader& in) {
        uint32_t keys[KEY_COLORS];
        if (in.read_bytes(keys, sizeof keys, "key colours")) std::memcpy(m_key_colors, keys, sizeof keys);
      },
      [this](t_bin_writer& out) { out.write_bytes(m_key_colors, sizeof m_key_colors); });
  // The 22 words; those the dialog bounds come back to their default when a stream brings a
  // value the dialog would not take.
  f.f32("Error color amount", m_error_amount)
      .range(0, 1, 0.5)
      .i32("Error color generator's seed", m_error_seed)
      .u32("Error color modulation", m_error_modulation)
      .f32("Roughness", m_roughness)
      .range(0, 1, 0.5)
      .i32("Initial generator's size power of 2", m_initial_pow2)
      .range(1, 8, 5)
      .f32("Amplitude", m_amplitude)
      .range(0, 1, 0.5)
      .f32("Roughness power", m_roughness_power)
      .range(1, 10, 1.5)
      .f32("Color modulation delay", m_delay)
      .range(0, 10, 0.25)
      .i32("Max burn's once", m_max_burns)
      .range(10, 100000, 100)
      .i32("Draw normals", m_draw_normals)
      .i32("Generator's priority", m_priority)
      .i32("Generator's priority final", m_priority_final)
      .i32("Generator's priority radiosity", m_priority_radiosity)
      .i32("Use radiosity", m_use_radiosity)
      .i32("Radiosity rays", m_radiosity_rays)
      .u32("Radiosity seed", m_radiosity_seed)
      .f32("Radiosity range", m_radiosity_range)
      .f32("Radiosity k", m_radiosity_k)
      .f32("Light k", m_light_k)
      .i32("Window size", m_window_size)
      .f32("Radiosity angle", m_radiosity_angle)
      .u32("Highlight color", m_highlight);
}

int32_t h_matman::OnEdit(t_msg* msg) {
  // The angle is shown in degrees; it is stored back only when the dialog changed it, so a
  // cancelled dialog keeps it to the bit.
  const float shown = m_radiosity_angle * RADIANS_TO_DEGREES;
  float degrees = shown;
  // The items point at the members, at entries of m_table and at the local degrees, so the dialog
  // writes its values straight into them and they have to outlive the EditProperties call.
  std::vector<t_prop_item> items = {
      {PT_FLOAT, &m_error_amount, "Error color amount", PF_RANGE, 0, 1},
      {PT_INT, &m_error_seed, "Error color generator's seed"},
      {PT_COLOR, &m_error_modulation, "Error color modulation"},
      {PT_INT, &m_initial_pow2, "Initial generator's size power of 2", PF_RANGE, 1, 8},
      {PT_FLOAT, &m_amplitude, "Amplitude", PF_RANGE, 0, 1},
      {PT_FLOAT, &m_roughness, "Roughness", PF_RANGE, 0, 1},
      {PT_FLOAT, &m_roughness_power, "Roughness power", PF_RANGE, 1, 10},
      {PT_FLOAT, &m_delay, "Color modulation delay", PF_RANGE, 0, 10},
      {PT_INT, &m_max_burns, "Max burn's once", PF_RANGE, 10, 100000},
      {PT_BOOL32, &m_draw_normals, "Draw normals"},
      {PT_INT, &m_priority, "Generator's priority"},
      {PT_INT, &m_priority_final, "Generator's priority final"},
      {PT_INT, &m_priority_radiosity, "Generator's priority radiosity"},
      {PT_INT, &m_radiosity_rays, "Radiosity rays"},
      {PT_BOOL32, &m_use_radiosity, "Use radiosity"},
      {PT_HEX, &m_radiosity_seed, "Radiosity seed"},
      {PT_FLOAT, &m_radiosity_range, "Radiosity range"},
      {PT_FLOAT, &m_radiosity_k, "Radiosity k"},
      {PT_FLOAT, &m_light_k, "Light k"},
      {PT_INT, &m_window_size, "Window size"},
      {PT_FLOAT, &degrees, "Radiosity angle"},
      {PT_COLOR, &m_highlight, "Highlight color"},
  };
  // Room for the 22 settings above, 16 rows per material and one row per key colour. A row added
  // to the loop should raise the 16, though a wrong number costs only a reallocation.
  items.reserve(items.size() + MAT_COUNT * 16 + KEY_COLORS);
  for (uint32_t i = 0; i < MAT_COUNT; ++i) {
    t_material& m = m_table[i];
    char number[8];
    // Materials are numbered from 1 for the reader while the table counts from 0: entry 0 is
    // headed " 1. ".
    std::snprintf(number, sizeof number, "%2u. ", i + 1);
    items.emplace_back(PT_ENUM, &m.id,
                       std::string(number) +
                           "Material id, grass, sand, gravel, clay, blackdirt, asphalt, snow, ice, water, wood, "
                           "brick, steel, armor, concrete, flesh");
    items.emplace_back(PT_FLOAT, &m.rotation_resistance, "    Rotation resistance", PF_RANGE, 0.1f, 2.0f);
    items.emplace_back(PT_FLOAT, &m.moving_resistance, "    Moving resistance", PF_RANGE, 0.0f, 1.0f);
    items.emplace_back(PT_FLOAT, &m.friction_strength, "    Friction strength", PF_RANGE, 0.00001f, 1.0f);
    items.emplace_back(PT_FLOAT, &m.strongness, "    Strongness", PF_RANGE, 0.0f, 1.0f);
    items.emplace_back(PT_FLOAT, &m.height_min, "    Height min", PF_RANGE, 0.0f, 1.0f);
    items.emplace_back(PT_FLOAT, &m.height_max, "    Height max", PF_RANGE, 0.0f, 1.0f);
    items.emplace_back(PT_FLOAT, &m.erosion_min, "    Errosion min", PF_RANGE, -1.0f, 1.0f);
    items.emplace_back(PT_FLOAT, &m.erosion_max, "    Errosion max", PF_RANGE, -1.0f, 1.0f);
    items.emplace_back(PT_COLOR, &m.color, "    Color");
    items.emplace_back(PT_HEX, &m.detail_mask, "    Detail mask");
    items.emplace_back(PT_FLOAT, &m.dusty, "    Dusty");
    items.emplace_back(PT_FLOAT, &m.burny, "    Burny");
    items.emplace_back(PT_FLOAT, &m.gradient_min, "    Gradient min", PF_RANGE, 0.0f, 1.0f);
    items.emplace_back(PT_FLOAT, &m.gradient_max, "    Gradient max", PF_RANGE, 0.0f, 1.0f);
    items.emplace_back(PT_HEX, &m.flags, "    Flags");
  }
  for (uint32_t k = 0; k < KEY_COLORS; ++k)
    items.emplace_back(PT_COLOR, &m_key_colors[k], "Color #" + std::to_string(k + 1));
  EditProperties(this, msg, items.data(), items.size());
  // Converting to degrees and back rounds twice and may alter the last bits, so an unchanged
  // figure is not written back.
  if (degrees != shown) m_radiosity_angle = degrees * DEGREES_TO_RADIANS;
  return 0;
}

int32_t h_matman::OnDefaults(t_msg*) {
  SetDefaults();
  return 0;
}

// The order matters: the timer group is named before it is joined, the random stream is opened
// before it is seeded, and the level's parameters are applied before m_base is copied again.
int32_t h_matman::OnLink(t_msg*) {
  // The base has resolved the links; a name that found an object of another kind left its
  // member null.
  if (m_timer) m_timer->add_group(nullptr, &m_timer_group);
  // m_timer_group was handed to add_group by address just above, so the name is read here only
  // after that call.
  if (m_owner) m_owner->AddToGroup(this, m_timer_group.c_str());
  if (m_generprior) {
    // One name is registered at three priorities. OnEnable reads nothing from its message to tell
    // them apart and counts its calls instead, so the work done depends on the order in which the
    // calls arrive, not on which priority caused them.
    m_generprior->add(&GetName(), m_priority);
    m_generprior->add(&GetName(), m_priority_final);
    m_generprior->add(&GetName(), m_priority_radiosity);
  }
  if (m_random) {
    m_stream = m_random->open_stream(&GetName(), 0);
    m_random->set_seed(m_stream, m_radiosity_seed);
  }
  ReadLevelParams();
  // ReadLevelParams may have changed m_table since the constructor's copy; without this second one
  // get_material_at_height would answer with the values from before the level's changes.
  std::memcpy(m_base, m_table, sizeof m_table);
  return 0;
}

// Looks in the level's parameter file for a block named after this object and reads up to three
// blocks inside it: "mat_prop" alters materials, "mat_noise" adds pairs to m_noise and "shadows"
// sets the radiosity. Without the file or the outer block it logs and returns with the table
// untouched. A lacking "mat_prop" or "mat_noise" passes silently, while a lacking or empty
// "shadows" is logged.
void h_matman::ReadLevelParams() {
  h_pdfile* pd = m_env ? m_env->get_level_params(0) : nullptr;
  t_pd_handle block;
  // Without the level's "shadows" block the radiosity runs on its defaults, which may take long
  // on a large map: the log says which were taken.
  auto defaults = [this](const std::string& why) {
    char values[128];
    // The figures printed are the members as they stand, so values from the stream or the dialog
    // show up here as well as those of SetDefaults.
    std::snprintf(values, sizeof values, "use %d, rays %d, range %g, window %d", m_use_radiosity, m_radiosity_rays,
                  static_cast<double>(m_radiosity_range), m_window_size);
    Log("level parameters: " + why + "; the radiosity takes its defaults: " + values);
  };
  if (!pd || pd->FileNames().empty()) return defaults("the level's parameter file could not be read");
  if (!pd->FindBlock(GetName(), nullptr, &block)) return defaults("no block " + GetName());
  std::vector<std::string> statements;
  t_pd_handle sub;
  if (pd->FindBlock("mat_prop", &*block, &sub)) {
    pd->ReadStatements(&*sub, &statements);
    for (const std::string& text : statements) {
      // A value the statement lacks counts as -1: the field keeps its (non-negative) value.
      uint32_t id = MAT_COUNT;
      float v[6] = {-1, -1, -1, -1, -1, -1};
      // A digit in the pattern repeats the letter before it: "uc6" takes one integer and six
      // floats, and "u2c" further down two integers and a float. The arguments must follow in that
      // order and number.
      pd->Scan(text, "uc6", &id, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
      // The id starts out as MAT_COUNT, so a statement whose id was not read is passed over just
      // like one whose id is out of range.
      if (id >= MAT_COUNT) continue;
      t_material& m = m_table[id];
      // This is the order of the six values in a statement. The heights, erosion, gradients,
      // colour and flags of a material cannot be set from here.
      float* fields[6] = {
          &m.rotation_resistance, &m.moving_resistance, &m.friction_strength, &m.strongness, &m.dusty, &m.burny};
      // Zero or more replaces the field, and a negative value scales it by its magnitude. With a
      // field of 0.8, 0.5 gives 0.5, -0.5 gives |-0.5 * 0.8| = 0.4, and the -1 of a lacking value
      // gives 0.8 again.
      for (int i = 0; i < 6; ++i) *fields[i] = v[i] >= 0.0f ? v[i] : std::fabs(v[i] * *fields[i]);
    }
  }
  if (pd->FindBlock("mat_noise", &*block, &sub)) {
    statements.clear();
    pd->ReadStatements(&*sub, &statements);
    for (const std::string& text : statements) {
      // Both ids start out of range, so a pair that is not fully read is dropped by the test
      // below; a lacking probability stays 0.
      t_material_noise n{MAT_COUNT, MAT_COUNT, 0.0f};
      pd->Scan(text, "u2c", &n.from, &n.to, &n.probability);
      if (n.from < MAT_COUNT && n.to < MAT_COUNT) m_noise.push_back(n);
    }
  }
  if (pd->FindBlock("shadows", &*block, &sub)) {
    statements.clear();
    pd->ReadStatements(&*sub, &statements);
    // Only the first statement counts. Its values go straight into the members, so the level
    // overrides the radiosity settings of the stream and the dialog.
    if (!statements.empty())
      pd->Scan(statements.front(), "u2cu", &m_use_radiosity, &m_radiosity_rays, &m_radiosity_range, &m_window_size);
    else
      defaults("the \"shadows\" block of " + GetName() + " is empty");
  } else {
    defaults("no \"shadows\" block in " + GetName());
  }
}

int32_t h_matman::OnEnable(t_msg*) {
  // The generation steps: the material field, the lit colours, the radiosity and the texture.
  const int32_t step = m_step++;
  // Later messages do nothing: each generation step runs once in the object's life, as m_step is
  // not set back here.
  if (step > 2) return 0;
  const t_mat_gen_settings settings = GenSettings();
  // The generator lives for one step only. What has to last until the next one stays in this
  // object: the map in m_cover, the cache answer in m_field_from_cache and the texture in
  // m_texture.
  t_mat_generation gen(*this, GenLinks(), settings, m_cover);
  if (step == 0) {
    m_field_from_cache = gen.material_field(m_table, m_noise);
  } else if (step == 1) {
    // The texture is made in this step because the last one hands m_texture to final_colors.
    create_color_texture();
    gen.lit_colors(m_field_from_cache);
  } else {
    gen.final_colors(m_texture);
  }
  return 0;
}

// Copies the pointers as they are, so a link that found nothing is passed on as null. The stream
// is the one OnLink opened, so this is of use only after linking.
t_mat_gen_links h_matman::GenLinks() const {
  t_mat_gen_links l;
  l.env = m_env;
  l.landman = m_landman;
  l.matgen = m_matgen;
  l.noise = m_noise_gen;
  l.pal = m_pal;
  l.texman = m_texman;
  l.coldet = m_coldet;
  l.random = m_random;
  l.stream = m_stream;
  l.tactics = m_tactics;
  return l;
}

// A copy of the settings taken anew for each step: a value edited between two steps takes effect
// from the next one. A new setting has to be added here as well as to the member list, or the
// generator does not see it.
t_mat_gen_settings h_matman::GenSettings() const {
  t_mat_gen_settings s;
  std::memcpy(s.key_colors, m_key_colors, sizeof s.key_colors);
  s.error_amount = m_error_amount;
  s.error_seed = m_error_seed;
  s.error_modulation = m_error_modulation;
  s.draw_normals = m_draw_normals;
  s.amplitude = m_amplitude;
  s.roughness = m_roughness;
  s.initial_pow2 = m_initial_pow2;
  s.roughness_power = m_roughness_power;
  s.use_radiosity = m_use_radiosity;
  s.radiosity_rays = m_radiosity_rays;
  s.radiosity_range = m_radiosity_range;
  s.radiosity_k = m_radiosity_k;
  s.light_k = m_light_k;
  s.window_size = m_window_size;
  s.radiosity_angle = m_radiosity_angle;
  s.highlight = m_highlight;
  return s;
}

// Answers 0 without a texture manager. The scales are texels per map cell: a texture 1024 wide
// over a map of 512 gives 2.0. While the map has no size they are left alone, and set_map works
// them out when the map arrives.
int32_t h_matman::create_color_texture() {
  if (!m_texman) return 0;
  m_texture = m_texman->create_texture(GetName() + "_errcolor", 101, 0, -1);
  t_texture_desc desc;
  if (m_cover.grids.size != 0 && m_texman->get_info(m_texture, &desc, 0) == 0) {
    m_scale_x = static_cast<float>(desc.width) / static_cast<float>(m_cover.grids.size);
    m_scale_z = static_cast<float>(desc.height) / static_cast<float>(m_cover.grids.size);
  }
  return m_texture;
}

// Takes over both vectors; when m_cover refuses them the answer is false and the scales keep their
// values. Otherwise the scales are worked out again, since they depend on the map's size and
// CopyRect would aim at the wrong texels with the old ones. Whichever of this and
// create_color_texture comes second finds both the map and the texture.
bool h_matman::set_map(uint32_t size, std::vector<uint8_t> field, std::vector<uint32_t> colors) {
  if (!m_cover.set(size, std::move(field), std::move(colors))) return false;
  if (m_texture && m_texman) {
    t_texture_desc desc;
    if (m_texman->get_info(m_texture, &desc, 0) == 0) {
      m_scale_x = static_cast<float>(desc.width) / static_cast<float>(size);
      m_scale_z = static_cast<float>(desc.height) / static_cast<float>(size);
    }
  }
  return true;
}

// ---- the texture refresh -----------------------------------------------------------------

int32_t h_matman::OnTick(t_msg* msg) {
  const t_msg_data* data = AsData(msg, 1);
  const float dt = data ? data->GetFloat(0) : 0.0f;
  m_elapsed += dt;
  // Copies are at least m_delay seconds apart. With a delay of 0.25 and ticks of 0.1 the third
  // tick passes at 0.3; the count then restarts from 0 and the extra 0.05 is dropped.
  if (!(m_elapsed > m_delay)) return 1;
  // Tops the batch up only while fewer rectangles wait than the limit. The cast keeps the
  // comparison signed, so a negative m_max_burns does not turn into a huge number.
  if (static_cast<int64_t>(m_dirty.pending().size()) < m_max_burns) m_dirty.refill(m_max_burns);
  m_elapsed = 0.0f;
  if (!m_dirty.pending().empty()) CopyPending();
  return 1;
}

void h_matman::CopyPending() {
  for (const t_dirty_rect& r : m_dirty.pending()) CopyRect(r);
  m_dirty.pending().clear();
  // One commit serves the whole batch, after its last rectangle.
  if (m_texman && m_texture) m_texman->commit(m_texture, 0, -1);
}

void h_matman::CopyRect(const t_dirty_rect& r) {
  if (!m_texman || !m_texture || !m_cover.ready()) return;
  // The widened rectangle may reach over the map's edge, so it is split into pieces that can each
  // be read straight from the grid.
  const t_rect_pieces pieces = m_cover.grids.split_rect(t_dirty_rects::widen(r));
  // Bytes from one map row to the next, four per colour: 2048 on a map of 512. It is the whole
  // map's row even for a narrow piece, as the piece is read in place.
  const int32_t pitch = static_cast<int32_t>(m_cover.grids.size * 4);
  for (int n = 0; n < pieces.count; ++n) {
    const t_grid_rect& p = pieces.piece[n];
    // Cells become texels through the scales: with a scale of 2, cells 10 to 12 cover texels 20 to
    // 24.
    const t_tex_rect destination{
        trunc_to_int(static_cast<float>(p.x0) * m_scale_x), trunc_to_int(static_cast<float>(p.z0) * m_scale_z),
        trunc_to_int(static_cast<float>(p.x1) * m_scale_x), trunc_to_int(static_cast<float>(p.z1) * m_scale_z)};
    // Starts at 0 because the pointer below already stands on the piece's first cell; adding x0
    // and z0 here too would shift the piece twice.
    const t_tex_rect source{0, 0, static_cast<int32_t>(p.x1 - p.x0), static_cast<int32_t>(p.z1 - p.z0)};
    const uint32_t* first = &m_cover.colors[m_cover.grids.index(p.x0, p.z0)];
    m_texman->update(m_texture, &source, first, TF_X8R8G8B8, pitch, 0, &destination, 0, -1);
  }
}

// Only marks the whole map; the texture changes in a later OnTick. Answers 1 while there is no
// map.
int32_t h_matman::rebuild_colors() {
  if (!m_cover.ready()) return 1;
  const int32_t size = static_cast<int32_t>(m_cover.grids.size);
  m_dirty.mark({0, 0, size, size}, true, m_max_burns);
  return 0;
}

// ---- the change log ----------------------------------------------------------------------

int32_t h_matman::OnPackState(t_msg* msg) {
  t_state_buffer* buffer = t_state_buffer::from_msg(msg);
  if (!buffer) return 1;
  // With nothing logged not even a count of 0 is written.
  if (!IsRecording() || m_log.empty()) return 0;
  uint32_t count = 0;
  // The count stands before the records, so it is taken in a pass of its own. This test and the
  // one in the loop below must agree, or the reader would expect more or fewer records than
  // follow.
  for (const t_material_change& c : m_log) count += c.kind < 3;
  buffer->write_dword(count);
  for (const t_material_change& c : m_log) {
    if (c.kind >= 3) continue;
    buffer->write_dword(c.kind);
    buffer->write_float(c.x);
    buffer->write_float(c.y);
    buffer->write_float(c.z);
    buffer->write_float(c.radius);
    buffer->write_dword(c.id);
    buffer->write_dword(c.color);
  }
  // Emptied once written, so a change goes out in one block only.
  m_log.clear();
  return 0;
}

int32_t h_matman::OnUnpackState(t_msg* msg) {
  t_state_buffer* buffer = t_state_buffer::from_msg(msg);
  if (!buffer) return 1;
  // The replay below uses the painting methods, which hand their work to Record; a world that
  // records leaves the block unread.
  if (IsRecording()) return 0;
  uint32_t count = 0;
  buffer->read_dword(&count);
  // Only the records wholly present are read, whatever the count says.
  const size_t whole = buffer->remaining() / CHANGE_BYTES;
  // A count of 5 with 60 bytes left is cut to 60 / 28 = 2 records, and the 4 bytes over are not
  // read.
  if (count > whole) {
    Log("a change block announces " + std::to_string(count) + " records but holds " + std::to_string(whole));
    count = static_cast<uint32_t>(whole);
  }
  i_matman* self = this;
  // The widest radius a replayed disc may have. Kind 2 is exempt, as its radius field carries the
  // amount given to paint_cell and not a length.
  const float map = static_cast<float>(m_cover.grids.size);
  for (uint32_t n = 0; n < count; ++n) {
    t_material_change c{};
    buffer->read_dword(&c.kind);
    buffer->read_float(&c.x);
    buffer->read_float(&c.y);
    buffer->read_float(&c.z);
    buffer->read_float(&c.radius);
    buffer->read_dword(&c.id);
    buffer->read_dword(&c.color);
    // A change that no painting of this map makes (not finite, or a disc wider than the map)
    // is skipped.
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(c.radius) ||
        (c.kind != 2 && std::fabs(c.radius) > map)) {
      Log("a change record of kind " + std::to_string(c.kind) + " is not on this map");
      // The seven words have already been read, so the next record still starts in the right
      // place.
      continue;
    }
    const t_vec3 p(c.x, c.y, c.z);
    // The kinds match the numbers the painting methods pass to Record: 0 for a material disc, 1
    // for a disc of material and colour, 2 for a single cell.
    switch (c.kind) {
      case 0: self->set_material_disc(&p, c.radius, static_cast<int32_t>(c.id), 0); break;
      case 1: self->paint_disc(&p, c.radius, static_cast<int32_t>(c.id), c.color); break;
      case 2: self->paint_cell(&p, c.color, c.radius); break;
      default: Log("bad order"); break;
    }
  }
  return 0;
}

// ---- queries -----------------------------------------------------------------------------

t_material* h_matman::get_material(int32_t id) { return &m_table[static_cast<uint32_t>(id) < MAT_COUNT ? id : 0]; }

// The pointer leads into m_cover's own storage and set_map replaces that, so it has to be fetched
// again afterwards. Without a map the answer is null and the size 0.
uint8_t* h_matman::get_material_map(int32_t* size) {
  const bool ok = m_cover.ready();
  if (size) *size = ok ? static_cast<int32_t>(m_cover.grids.size) : 0;
  return ok ? m_cover.field.data() : nullptr;
}

uint32_t* h_matman::get_color_map() { return m_cover.ready() ? m_cover.colors.data() : nullptr; }

int32_t h_matman::get_color_texture() { return m_texture; }

int32_t h_matman::get_materials(const t_vec3* points, uint8_t* out, int32_t count) {
  if (!out || count <= 0) return 0;
  if (!points || !m_cover.ready()) {
    // No field yet: every point reads as the first material.
    std::memset(out, MAT_GRASS, static_cast<size_t>(count));
    // The answer tells that there was no map to read, yet the output is filled, so a caller that
    // ignores it still holds valid ids.
    return 1;
  }
  m_cover.materials_at(points, out, count);
  return 0;
}

int32_t h_matman::copy_material(int32_t id, t_material* out) {
  // The cast turns a negative id into a large number, so one comparison covers both ends. A bad id
  // is refused here, whereas get_material falls back to entry 0.
  if (static_cast<uint32_t>(id) >= MAT_COUNT || !out) return 1;
  *out = m_table[id];
  return 0;
}

// Starts from m_base, so changes made through the pointer from get_material do not show here,
// while the water's own entry comes from the live table. Without environment parameters the copy
// is handed out unadjusted.
int32_t h_matman::get_material_at_height(t_material* out, int32_t id, float height) {
  if (static_cast<uint32_t>(id) >= MAT_COUNT || !out) return 1;
  *out = m_base[id];
  const t_env_params* params = m_env ? m_env->get_params() : nullptr;
  if (params) adjust_for_water(*out, m_table[MAT_WATER], height, params->water_level, params->shore_width);
  return 1;
}

// ---- painting ----------------------------------------------------------------------------

namespace {

// A disc that a painting can draw: a finite centre and a finite radius no wider than four
// periods of the map (a wider one would walk a square of cells far beyond the map for nothing
// a smaller one does not do).
bool PaintableDisc(const t_vec3* c, float radius, uint32_t size) {
  // The magnitude is tested, so a negative radius passes too: on a map of 512 the range is -2048
  // to 2048.
  return c && std::isfinite(c->x) && std::isfinite(c->y) && std::isfinite(c->z) && std::isfinite(radius) &&
         std::fabs(radius) <= 4.0f * static_cast<float>(size);
}

}  // namespace

// Marks no rectangle for the texture, unlike paint_disc. The record is made after the change, so a
// refused disc is not logged.
int32_t h_matman::set_material_disc(const t_vec3* centre, float radius, int32_t id, int32_t protect) {
  if (!m_cover.ready() || !PaintableDisc(centre, radius, m_cover.grids.size)) return 1;
  m_cover.set_material_disc(*centre, radius, id, protect != 0);
  Record({0, centre->x, centre->y, centre->z, radius, static_cast<uint32_t>(id), 0});
  return 0;
}

int32_t h_matman::paint_disc(const t_vec3* centre, float radius, int32_t id, uint32_t color) {
  if (!m_cover.ready() || !PaintableDisc(centre, radius, m_cover.grids.size)) return 1;
  // m_cover answers with the rectangle it touched, and that is what waits for the next copy to the
  // texture.
  m_dirty.mark(m_cover.paint_disc(*centre, radius, id, color), true, m_max_burns);
  Record({1, centre->x, centre->y, centre->z, radius, static_cast<uint32_t>(id), color});
  return 0;
}

int32_t h_matman::paint_cell(const t_vec3* point, uint32_t color, float amount) {
  if (!m_cover.ready() || !point || !std::isfinite(point->x) || !std::isfinite(point->y) || !std::isfinite(point->z))
    return 1;
  m_dirty.mark(m_cover.paint_cell(*point, color, amount), true, m_max_burns);
  // The amount travels in the radius field and the id is a plain 0; OnUnpackState takes them apart
  // the same way.
  Record({2, point->x, point->y, point->z, amount, 0, color});
  return 0;
}

// Neither marks a rectangle nor makes a record: the blend stays in this map's colours and shows in
// the texture once its area is copied for another reason, such as rebuild_colors. The second
// argument is ignored.
int32_t h_matman::blend_cell(const t_vec3* point, int32_t, uint32_t color, float factor) {
  if (!m_cover.ready() || !point || !std::isfinite(point->x) || !std::isfinite(point->z)) return 1;
  m_cover.blend_cell(*point, color, factor);
  return 0;
}

// Null triangles are accepted when the count is 0 or less. The stamp is copied into m_stamp and
// the painting works on that copy. As with blend_cell, no rectangle is marked and nothing is
// recorded here.
int32_t h_matman::paint_triangles(const t_stamp_triangle* triangles, int32_t count, const t_paint_stamp* stamp) {
  if (!m_cover.ready() || !stamp || !stamp->texels || (!triangles && count > 0)) return 1;
  m_stamp = *stamp;
  m_cover.paint_triangles(triangles, count, m_stamp);
  return 0;
}
