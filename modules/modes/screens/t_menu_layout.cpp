// The in-game screens' layout machinery: reading, drawing, hit test and input (t_menu_layout.h).
#include "t_menu_layout.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "gfx.h"
#include "h_object.h"
#include "i_aiobserver.h"
#include "i_audioman.h"
#include "i_cursor.h"
#include "i_effman.h"
#include "i_fastfont.h"
#include "i_objman.h"
#include "i_renderman.h"
#include "i_texman.h"
#include "i_window.h"
#include "ui_window.h"
#include "utils.h"

namespace {

// Pi / 180. load applies it once to each sprite's angle, so 90 in the file is kept as about
// 1.5708.
constexpr float DEG_TO_RAD = 0.017453292f;

// The member order is the vertex layout: position at byte 0 and texture coordinate at byte 12, as
// the plain declaration in create_geometry states.
struct t_quad_vertex {
  float x, y, z, u, v;
};
static_assert(sizeof(t_quad_vertex) == 20);
// The corners run top left, top right, bottom left, bottom right, which is the order a
// two-triangle strip needs to cover the square.
constexpr t_quad_vertex UNIT_QUAD[4] = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}, {1, 1, 0, 1, 1}};

// The unit quad with a white colour word between position and texture coordinate.
struct t_coloured_vertex {
  float x, y, z;
  uint32_t color;
  float u, v;
};
// Twelve bytes of position, four of colour and eight of texture coordinate. The coloured
// declaration relies on the offsets 12 and 16, and begin_quads uses the size as the stride.
static_assert(sizeof(t_coloured_vertex) == 24);
constexpr t_coloured_vertex COLOURED_QUAD[4] = {
    {0, 0, 0, 0xFFFFFFFF, 0, 0}, {1, 0, 0, 0xFFFFFFFF, 1, 0}, {0, 1, 0, 0xFFFFFFFF, 0, 1}, {1, 1, 0, 0xFFFFFFFF, 1, 1}};

// Scans every letter's field of a statement, the outputs in order (null skips a field).
template <class... T>
void ScanFields(h_pdfile& file, const std::string& statement, const char* format, T... outputs) {
  file.Scan(statement, format, outputs...);
}

plat::t_device* DeviceOf(i_renderman* r) { return r ? r->add_group(nullptr, nullptr) : nullptr; }

}  // namespace

// m_pages is sized from the member m_page_names, not from the parameter, which has been moved from
// by then. This works because m_page_names is declared before m_pages. Every page name gets a
// page, even if the file has no block for it.
t_menu_layout::t_menu_layout(h_object* screen, std::string file_name, std::vector<std::string> page_names,
                             bool reads_lists)
    : m_screen(screen), m_file_name(std::move(file_name)), m_page_names(std::move(page_names)),
      m_reads_lists(reads_lists), m_pages(m_page_names.size()) {
  add_command("none", [](t_menu_item&) {});
}

// Only the quad's declaration and buffer go here. The textures need the texture manager, so
// release_textures has to be called separately before.
t_menu_layout::~t_menu_layout() { release_geometry(); }

// The services must be set first. The renderer receives both group names even when join_second is
// false; that flag decides only whether the screen itself joins the second one. Without an owner
// the names are still handed out, but the screen joins nothing.
void t_menu_layout::join_groups(const std::string& render, const std::string& second, const std::string& window,
                                bool join_second) {
  i_objman* owner = m_screen->GetOwner();
  if (m_services.renderman) {
    m_services.renderman->add_group(&render, &second);
    if (owner) {
      owner->AddToGroup(m_screen, render.c_str());
      if (join_second) owner->AddToGroup(m_screen, second.c_str());
      owner->AddToOwnerGroup(m_screen, m_services.renderman);
    }
  }
  if (m_services.window) {
    m_services.window->add_group(&window, nullptr);
    if (owner) owner->AddToGroup(m_screen, window.c_str());
  }
}

// ---- reading --------------------------------------------------------------------------------

void t_menu_layout::load(const std::string& data_folder) {
  // hovered points into a page's vector, and the items appended below can move that vector's
  // storage, so the pointer is dropped first.
  hovered = nullptr;
  const std::string path = data_folder.empty() ? m_file_name : data_folder + "\\" + m_file_name;
  m_file.Load(path);
  t_pd_handle screen_block;
  // A file without the screen's block leaves the sprites and pages as they were.
  if (!m_file.FindBlock(m_screen->GetName(), nullptr, &screen_block)) return;
  const t_pd_block* block = &*screen_block;

  t_pd_handle sub;
  std::vector<std::string> statements;
  if (m_file.FindBlock("sprites", block, &sub)) {
    m_file.ReadStatements(&*sub, &statements);
    // Fields missing from a statement read as 0 (the scan leaves them unwritten).
    for (const std::string& s : statements) {
      t_menu_sprite sprite;
      m_file.Scan(s, "sc4uc", &sprite.name, &sprite.left, &sprite.top, &sprite.right, &sprite.bottom, &sprite.color,
                  &sprite.angle);
      sprite.angle *= DEG_TO_RAD;
      // Of two sprites with the same name, the later statement wins.
      m_sprites[sprite.name] = sprite;
    }
  }
  for (size_t i = 0; i < m_page_names.size(); ++i) {
    if (!m_file.FindBlock(m_page_names[i], block, &sub)) continue;
    // The list still holds the statements of the block read before, which must not end up on this
    // page.
    statements.clear();
    m_file.ReadStatements(&*sub, &statements);
    for (const std::string& s : statements) {
      uint32_t type = 0;
      m_file.Scan(s, "u", &type);
      // A type that cannot be read stays 0 and counts as a picture; 5 and above are dropped.
      if (type < MI_TYPES) read_item(i, type, s);
    }
  }
}

// In the format a letter stands for a field and a digit repeats it: "us2u" reads type, command,
// resource and colour. Letters and outputs must match one to one. The type is already known from
// load, so its field is skipped with a null.
void t_menu_layout::read_item(size_t page, uint32_t type, const std::string& statement) {
  if (page >= m_pages.size()) return;
  t_menu_item item;
  item.type = type;
  switch (type) {
    case MI_PICTURE: ScanFields(m_file, statement, "us2u", nullptr, &item.command, &item.resource, &item.color); break;
    case MI_SPRITE:
      ScanFields(m_file, statement, "us2c3", nullptr, &item.command, &item.resource, &item.x, &item.y, &item.size);
      break;
    case MI_BUTTON:
      ScanFields(m_file, statement, "us2uc3u2", nullptr, &item.command, &item.text, &item.color, &item.x, &item.y,
                 &item.size, &item.centred, &item.normal_color);
      break;
    case MI_HOTKEY: ScanFields(m_file, statement, "usu", nullptr, &item.command, &item.key); break;
    case MI_LIST:
      // Without m_reads_lists the item is still appended, but its box stays at zero.
      if (m_reads_lists)
        ScanFields(m_file, statement, "usc4", nullptr, &item.command, &item.list_x, &item.list_y, &item.list_half_width,
                   &item.list_half_height);
      break;
    default: break;
  }
  m_pages[page].push_back(item);
}

// ---- commands -------------------------------------------------------------------------------

void t_menu_layout::run_command(t_menu_item& item) {
  // Cleared before the handler runs, so that one press activates one button: the buttons tested
  // later in the same frame already find click at 0.
  click = 0;
  auto it = m_commands.find(item.command);
  if (it != m_commands.end()) it->second(item);
}

// ---- the device -----------------------------------------------------------------------------

void t_menu_layout::create_geometry(plat::t_device* device) {
  if (!device) return;
  if (!m_declaration) {
    const plat::t_vertex_element plain[] = {
        {0, 0, plat::DECLTYPE_FLOAT3, 0, plat::DECLUSAGE_POSITION, 0},
        {0, 12, plat::DECLTYPE_FLOAT2, 0, plat::DECLUSAGE_TEXCOORD, 0},
        plat::VERTEX_ELEMENT_END,
    };
    const plat::t_vertex_element coloured[] = {
        {0, 0, plat::DECLTYPE_FLOAT3, 0, plat::DECLUSAGE_POSITION, 0},
        {0, 12, plat::DECLTYPE_COLOR, 0, plat::DECLUSAGE_COLOR, 0},
        {0, 16, plat::DECLTYPE_FLOAT2, 0, plat::DECLUSAGE_TEXCOORD, 0},
        plat::VERTEX_ELEMENT_END,
    };
    if (device->create_vertex_declaration(m_coloured_quad ? coloured : plain, &m_declaration) != plat::GFX_OK)
      m_declaration = nullptr;
  }
  if (!m_buffer) {
    const void* quad = m_coloured_quad ? static_cast<const void*>(COLOURED_QUAD) : static_cast<const void*>(UNIT_QUAD);
    const uint32_t bytes = m_coloured_quad ? sizeof COLOURED_QUAD : sizeof UNIT_QUAD;
    if (device->create_vertex_buffer(bytes, plat::USAGE_WRITE_ONLY, 0, plat::POOL_DEFAULT, &m_buffer) != plat::GFX_OK) {
      m_buffer = nullptr;
      return;
    }
    void* data = nullptr;
    // A buffer that cannot be locked stays unfilled.
    if (m_buffer->lock(0, 0, &data, 0) == plat::GFX_OK) {
      std::memcpy(data, quad, bytes);
      m_buffer->unlock();
    }
  }
}

// Setting the pointers to null lets create_geometry build both parts again and makes a second
// call, such as the destructor's, do nothing.
void t_menu_layout::release_geometry() {
  if (m_declaration) m_declaration->release();
  if (m_buffer) m_buffer->release();
  m_declaration = nullptr;
  m_buffer = nullptr;
}

void t_menu_layout::lookup_effect(const std::string& effect, const std::string& technique) {
  i_effman* e = m_services.effman;
  if (!e) return;
  m_effect = e->get_effect(effect);
  m_technique = e->get_handle(m_effect, EFFECT_TECHNIQUE, technique, 0, 0);
  // A technique counts as valid when validate returns 0. If the name was not found, the search for
  // a valid one starts from handle 0, otherwise from the rejected technique.
  if (m_technique == 0 || e->validate(m_effect, m_technique) != 0) m_technique = e->next_valid(m_effect, m_technique);
  m_view_proj = e->get_handle(m_effect, EFFECT_PARAMETER, "m_view_proj", 0, 0);
  m_world = e->get_handle(m_effect, EFFECT_PARAMETER, "m_world", 0, 0);
  m_texture_matrix = e->get_handle(m_effect, EFFECT_PARAMETER, std::string("m_texture") + "_0", 0, 0);
}

void t_menu_layout::load_atlas() {
  // A result of 0 is not final: drawing a sprite passes atlas to bind_texture, which loads the
  // texture when the handle is 0.
  atlas = m_services.texman ? static_cast<uint32_t>(m_services.texman->load_texture(m_menu_texture, 0, 1)) : 0;
}

// The handles are cleared even without a texture manager. bound_texture is cleared too, because a
// texture loaded later could get the same number and would then be taken for already bound.
void t_menu_layout::release_textures() {
  i_texman* t = m_services.texman;
  for (std::vector<t_menu_item>& items : m_pages) {
    for (t_menu_item& item : items) {
      if (item.type != MI_PICTURE || item.texture == 0) continue;
      if (t) t->release_texture(static_cast<int32_t>(item.texture));
      item.texture = 0;
    }
  }
  if (atlas != 0 && t) t->release_texture(static_cast<int32_t>(atlas));
  atlas = 0;
  bound_texture = 0;
}

// ---- drawing --------------------------------------------------------------------------------

t_matrix t_menu_layout::view_projection(float width, float height) {
  t_matrix flip, shift, ortho;
  matrix_scaling(&flip, 1.0f, -1.0f, 1.0f);
  matrix_translation(&shift, -width / 2.0f, height / 2.0f, 0.0f);
  matrix_ortho_lh(&ortho, width, height, 1.0f, 100.0f);
  return flip * shift * ortho;
}

bool t_menu_layout::target_size(float* width, float* height) const {
  if (!m_services.renderman) return false;
  plat::t_surface_desc desc;
  m_services.renderman->get_target_desc(&desc);
  *width = static_cast<float>(desc.width);
  *height = static_cast<float>(desc.height);
  return true;
}

// Call end_quads only after a true result; on false the effect has not begun. bound_texture is
// reset because other drawing may have changed the device's texture since the last page.
bool t_menu_layout::begin_quads(float width, float height) {
  i_effman* e = m_services.effman;
  plat::t_device* device = DeviceOf(m_services.renderman);
  if (!e || !device) return false;
  const t_matrix vp = view_projection(width, height);
  e->set_value(m_effect, m_view_proj, &vp, 0);
  e->set_technique(m_effect, m_technique);
  if (e->begin(m_effect, 0, 0) != 0) return false;
  device->set_vertex_declaration(m_declaration);
  e->begin_pass(m_effect, 0);
  bound_texture = 0;
  device->set_indices(nullptr);
  device->set_stream_source(0, m_buffer, 0, m_coloured_quad ? sizeof(t_coloured_vertex) : sizeof(t_quad_vertex));
  return true;
}

void t_menu_layout::end_quads() {
  if (m_services.effman) m_services.effman->end(m_effect);
}

void t_menu_layout::draw_page() {
  if (page >= m_pages.size()) return;
  // The cursor in the game window's pixels.
  plat::t_point p{RoundToInt(cursor_x), RoundToInt(cursor_y)};
  // With the client area's corner at (100, 50), a cursor at (340, 250) becomes (240, 200). Without
  // a window the screen position is used unchanged.
  if (m_services.window) plat::screen_to_client(m_services.window->add_group(nullptr, nullptr), p);
  client_x = static_cast<float>(p.x);
  client_y = static_cast<float>(p.y);

  if (!target_size(&m_width, &m_height) || !begin_quads(m_width, m_height)) return;
  for (size_t i = 0; page < m_pages.size() && i < m_pages[page].size(); ++i) {
    t_menu_item& item = m_pages[page][i];
    if (item.type != MI_BUTTON && item.type != MI_LIST) draw_item(item);
  }
  // The effect is still begun here, so the callback can use draw_quad and bind_texture.
  if (draw_over_pictures) draw_over_pictures();
  end_quads();

  i_fastfont* font = m_services.font;
  // Buttons are hit-tested while they are drawn, so if the font does not begin, no button reacts
  // in this frame either.
  if (!font || font->begin() != 0) return;
  // The page is read again for every item: a command that switches pages goes on with the new
  // page from the same position.
  for (size_t i = 0; page < m_pages.size() && i < m_pages[page].size(); ++i) {
    t_menu_item& item = m_pages[page][i];
    if (item.type == MI_BUTTON || item.type == MI_LIST) draw_item(item);
  }
  font->end();
}

void t_menu_layout::draw_item(t_menu_item& item) {
  const float w = m_width, h = m_height, aspect = h > 0.0f ? w / h : 1.0f;
  switch (item.type) {
    case MI_PICTURE: {
      bind_texture(&item.texture, &item.resource);
      t_matrix world, at;
      matrix_scaling(&world, w, h, 1.0f);
      // A depth of 1.001 puts pictures just behind the sprites, which lie at 1.0.
      matrix_translation(&at, 0.0f, 0.0f, 1.001f);
      world = world * at;
      draw_quad(0.0f, 0.0f, 1.0f, 1.0f, &world, item.color);
      break;
    }
    case MI_SPRITE: {
      auto it = m_sprites.find(item.resource);
      if (it == m_sprites.end()) break;
      const t_menu_sprite& s = it->second;
      bind_texture(&atlas, &m_menu_texture);
      const float x = w * item.x, y = h * item.y;
      const float sw = (s.right - s.left) * item.size, sh = (s.bottom - s.top) * item.size;
      t_matrix world;
      matrix_scaling(&world, sw, sh, 1.0f);
      // Moving the middle to the origin first makes the sprite turn about its own centre and makes
      // (x, y) the place of that centre.
      world.translate(-sw / 2.0f, -sh / 2.0f, 0.0f);
      world.rotate(0.0f, 0.0f, s.angle);
      // aspect * h equals w, so both axes are scaled alike and a turned sprite is not skewed. On
      // 1600 x 1200 the factor is 1.5625, and a sprite of 256 x 128 texels at size 1 covers 400 x
      // 200 pixels.
      world.scale(w / MENU_ATLAS_TEXELS, aspect * h / MENU_ATLAS_TEXELS, 1.0f);
      // Our device samples pixel centres at +0.5: the sprite's edges fall on pixel edges
      // without a half-pixel shift.
      world.translate(x, y, 1.0f);
      draw_quad(s.left / MENU_ATLAS_TEXELS, s.top / MENU_ATLAS_TEXELS, s.right / MENU_ATLAS_TEXELS,
                s.bottom / MENU_ATLAS_TEXELS, &world, s.color);
      break;
    }
    case MI_BUTTON: {
      i_fastfont* font = m_services.font;
      if (!font) break;
      float x = w * item.x, y = h * item.y;
      const float measure_scale[3] = {item.size, aspect * item.size, 1.0f};
      int32_t rect[4] = {0, 0, 0, 0};
      font->measure(rect, &item.text, measure_scale, 0, 0);
      const float tw = static_cast<float>(std::abs(rect[2] - rect[0]));
      const float th = static_cast<float>(std::abs(rect[3] - rect[1]));
      const float rw = tw * w / MENU_ATLAS_TEXELS, rh = th * h / MENU_ATLAS_TEXELS;
      // Both factors come to size * w / 1024. On 1600 x 1200 at size 1, a measured height of 40
      // gives rh 46.875 and a factor of 4/3 * 46.875 / 40 = 1.5625. A caption that measures 0 gets
      // the factor 0 instead of a division by zero.
      const float scale[3] = {tw > 0 ? item.size * rw / tw : 0.0f, th > 0 ? aspect * item.size * rh / th : 0.0f, 1.0f};
      if (item.centred) {
        x -= rw / 2.0f;
        y -= rh / 2.0f;
      }
      // hit_test may run the item's command before the caption is drawn. The item is read again
      // below, so a command must not reload or extend the pages.
      const uint32_t color = hit_test(x, y, rw, rh, &item) ? item.color : item.normal_color;
      font->set_color(color);
      font->draw_text(RoundToInt(x), RoundToInt(y), &item.text, scale, 1, 0, 0);
      break;
    }
    case MI_LIST: {
      i_fastfont* font = m_services.font;
      if (!list_source || !font) break;
      // The box is given by its centre and half sizes: with w 1000, list_x 0.5 and half width 0.2,
      // the lines start at pixel 300.
      const int32_t left = RoundToInt(w * item.list_x - w * item.list_half_width);
      int32_t y = RoundToInt(h * item.list_y - h * item.list_half_height);
      const float one[3] = {1.0f, 1.0f, 1.0f};
      const uint32_t count = list_source(0, nullptr);
      // The count comes from outside: lines below the target are neither measured nor drawn.
      for (uint32_t i = 0; i < count && static_cast<float>(y) < h; ++i) {
        t_observer_line line;
        list_source(i, &line);
        char number[16];
        // Numbers start at 1 and are padded to four places. Even a ten-digit number needs only 13
        // bytes with the dot, the space and the end.
        std::snprintf(number, sizeof number, "%4u. ", i + 1);
        const std::string text = number + line.text;
        int32_t rect[4] = {0, 0, 0, 0};
        font->measure(rect, &text, one, 0, 0);
        font->set_color(line.done ? MENU_LIST_DONE_COLOR : line.color);
        font->draw_text(left, y, &text, one, 1, 0, 0);
        // Lines are spaced at twice their height: a 16-pixel line moves the next one down by 32.
        y += 2 * std::abs(rect[3] - rect[1]);
      }
      break;
    }
    default: break;
  }
}

// Works only between begin_quads and end_quads. The texture matrix maps the quad's 0..1 onto the
// given window: with tx0 0.25 and tx1 0.5, the right edge samples at 0.25 + 0.25 = 0.5.
void t_menu_layout::draw_quad(float tx0, float ty0, float tx1, float ty1, const t_matrix* world, uint32_t color) {
  i_effman* e = m_services.effman;
  plat::t_device* device = DeviceOf(m_services.renderman);
  if (!e || !device) return;
  e->set_value(m_effect, m_world, world, 0);
  t_matrix window, at;
  matrix_scaling(&window, tx1 - tx0, ty1 - ty0, 1.0f);
  matrix_translation(&at, tx0, ty0, 0.0f);
  window = window * at;
  e->set_value(m_effect, m_texture_matrix, &window, 0);
  device->set_render_state(plat::RS_TEXTURE_FACTOR, color);
  m_services.renderman->draw_primitive(plat::PT_TRIANGLE_STRIP, 0, 2, m_screen);
}

// A failed load leaves the handle at 0, so the next draw tries again. Code that binds textures by
// other means while quads are drawn must reset bound_texture, or the next bind here may be
// skipped.
uint32_t t_menu_layout::bind_texture(uint32_t* handle, const std::string* name) {
  i_texman* t = m_services.texman;
  if (!t || !handle) return 0;
  if (*handle == 0 && name) *handle = static_cast<uint32_t>(t->load_texture(*name, 0, 1));
  if (*handle == 0) return 0;
  if (*handle == bound_texture) return *handle;
  t->set_texture(static_cast<int32_t>(*handle), 0);
  bound_texture = *handle;
  return *handle;
}

bool t_menu_layout::hit_test(float x, float y, float width, float height, t_menu_item* item) {
  // The left and top edges are outside, the right and bottom edges inside: with x 100 and width
  // 50, pixels 101 to 150 hit. Two buttons that touch therefore never share a pixel.
  const bool inside = x < client_x && client_x <= x + width && y < client_y && client_y <= y + height;
  if (!inside) {
    if (hovered == item) hovered = nullptr;
    return false;
  }
  i_audioman* audio = m_services.audioman;
  // The sound plays once per entry, since hovered stays set until that same item is tested and
  // missed. While another item is still hovered, this one gets its colour but no sound.
  if (!hovered && hover_condition()) {
    if (audio) audio->play_menu_sound(MENU_SOUND_HOVER, 1, 0);
    hovered = item;
  }
  if (click) {
    if (audio) audio->play_menu_sound(MENU_SOUND_CLICK, 1, 0);
    run_command(*item);
  }
  return true;
}

// ---- input ----------------------------------------------------------------------------------

void t_menu_layout::centre_cursor() {
  plat::set_cursor_pos(plat::get_system_metrics(plat::SM_CXSCREEN) / 2,
                       plat::get_system_metrics(plat::SM_CYSCREEN) / 2);
}

void t_menu_layout::enable_cursor(i_cursor* cursor, uint32_t texture) {
  if (!cursor || texture == 0) return;
  cursor->select(-1);
  cursor->show(1);
  t_cursor_state state{0.0f, 0.0f, 1.0f, 1.0f};
  cursor->get_state(&state);
  cursor->load(static_cast<int32_t>(texture), 1.0f);
  const t_cursor_state spot{0.0f, 0.0f, 1.0f, 1.0f};
  cursor->set_state(&spot);
  cursor->Message(MSG_ENABLE, nullptr);
}

void t_menu_layout::tick(t_msg* msg, h_object* input) {
  t_msg_data* data = AsData(msg, 1);
  const float dt = data ? data->GetFloat(0) : 0.0f;
  // Lowered before the input is applied, so a delay of 0.1 that meets a tick of 0.25 no longer
  // holds back the records queued for this tick. Without tick data dt is 0 and the delay stands
  // still.
  if (input_delay > 0.0f) input_delay -= dt;
  process_input();
  if (input) {
    t_msg_data forwarded = t_msg_data::Float(dt, m_screen);
    input->Message(MSG_TICK, &forwarded);
  }
}

void t_menu_layout::handle_input_event(const t_input_event& e) {
  const bool released = HasFlags(e.flags, IE_RELEASED);
  // Axis records carry positions that replace the old ones, and they are applied even while the
  // input delay runs, so the cursor keeps moving.
  if (HasFlags(e.flags, IE_AXIS)) {
    if (e.code == IE_CODE_AXIS_X) cursor_x = e.value;
    if (e.code == IE_CODE_AXIS_Y) cursor_y = e.value;
    return;
  }
  if (before_keys && before_keys(e)) return;
  if (input_delay > 0.0f) return;
  bool handled = false;
  // Every matching hot key of the page runs, in page order; the page is read again for each.
  for (size_t i = 0; page < m_pages.size() && i < m_pages[page].size(); ++i) {
    t_menu_item& item = m_pages[page][i];
    // Only presses trigger hot keys. The release of such a key matches nothing here and goes on to
    // the code below the loop.
    if (item.type == MI_HOTKEY && !released && item.key == e.code) {
      run_command(item);
      handled = true;
    }
  }
  if (handled) return;
  // click stays 1 for as long as the button is held or until a command runs. draw_page looks at it
  // later, through hit_test.
  if (e.code == IE_CODE_BUTTON_LEFT)
    click = released ? 0 : 1;
  else if (other_key)
    other_key(e);
}

void t_menu_layout::queue_input(t_msg* msg) {
  const t_input_event* events = nullptr;
  const uint32_t count = TakeInputEvents(msg, &events);
  // The records are copied, because they are applied on a later tick, when the message may be
  // gone.
  m_queue.insert(m_queue.end(), events, events + count);
}

void t_menu_layout::process_input() {
  // A command may hand the input away, which empties the queue: take the records first.
  std::deque<t_input_event> events;
  // Records queued by a command during the loop wait for the next call, and clear_input does not
  // stop those already taken.
  events.swap(m_queue);
  for (const t_input_event& e : events) handle_input_event(e);
}
