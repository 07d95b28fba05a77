// The layout machinery the in-game screens share (the end menu, the statistics screen, the
// notebook): the layout file read into a sprite map and up to five pages of items, the command
// map, the unit quad the pictures and sprites are drawn with, page drawing, the cursor's hit test
// of text buttons, and the queue of input records a screen applies on its tick.
//
// A screen owns one t_menu_layout, hands it the services it draws through once they are linked
// (set_services), and calls load on MSG_LINK, create_geometry / release_geometry on device reset
// and loss, lookup_effect when it is enabled, process_input on MSG_TICK and draw_page on MSG_FRAME.
//
// Layout file: the block named after the screen's full name holds a "sprites" block (statements
// "name, left, top, right, bottom, colour, angle": texels of the 1024-texel-wide atlas, ARGB,
// degrees) and one block per page name (item statements whose first field is the type:
// 0 picture "type, command, texture, colour"; 1 sprite "type, command, sprite, x, y, size";
// 2 text button "type, command, text, hover colour, x, y, size, centred, colour"; 3 hot key
// "type, command, key code"; 4 list box "type, command, centre x, centre y, half width, half
// height"). Positions are fractions of the render target; missing fields read as 0.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "h_pdfile.h"
#include "t_input_event.h"
#include "t_math.h"

class h_object;
class i_audioman;
class i_cursor;
class i_effman;
class i_fastfont;
class i_renderman;
class i_texman;
class i_window;
struct t_observer_line;
namespace plat {
class t_device;
class t_vertex_buffer;
class t_vertex_declaration;
}  // namespace plat

enum t_menu_item_type : uint32_t {
  MI_PICTURE = 0,
  MI_SPRITE = 1,
  MI_BUTTON = 2,
  MI_HOTKEY = 3,
  MI_LIST = 4,
  MI_TYPES = 5,  // statements of this type or above are skipped
};

// The width of the sprite atlas in texels: sprite rectangles are given in its texels.
inline constexpr float MENU_ATLAS_TEXELS = 1024.0f;
// The colour of a done line in a list box.
inline constexpr uint32_t MENU_LIST_DONE_COLOR = 0xFF208000;
// Menu sounds of the cursor entering a button and of a click.
inline constexpr int32_t MENU_SOUND_HOVER = 0;
inline constexpr int32_t MENU_SOUND_CLICK = 2;

struct t_menu_sprite {
  std::string name;
  float left = 0, top = 0, right = 0, bottom = 0;  // texels
  uint32_t color = 0;                              // ARGB
  float angle = 0;                                 // radians
};

struct t_menu_item {
  uint32_t type = MI_PICTURE;
  std::string command;   // looked up in the command map when the item is activated
  std::string resource;  // texture of a picture, sprite of a sprite
  std::string text;      // caption of a text button
  uint32_t color = 0;    // a picture's colour; a button's colour under the cursor
  float x = 0, y = 0, size = 0;
  uint32_t key = 0;      // a hot key's code
  uint32_t texture = 0;  // a picture's texture, loaded on first drawing
  uint32_t centred = 0;  // non-zero: a button is centred on (x, y)
  uint32_t normal_color = 0;
  float list_x = 0, list_y = 0, list_half_width = 0, list_half_height = 0;
};

// What a layout draws and plays through; any may be null but the renderer and effects, without
// which nothing is drawn.
struct t_menu_services {
  i_renderman* renderman = nullptr;
  i_effman* effman = nullptr;
  i_texman* texman = nullptr;
  i_fastfont* font = nullptr;
  i_audioman* audioman = nullptr;
  i_window* window = nullptr;
};

class t_menu_layout {
 public:
  using t_command = std::function<void(t_menu_item& item)>;
  // A list box's lines: with a null line the count; otherwise fills line index.
  using t_list_source = std::function<uint32_t(uint32_t index, t_observer_line* line)>;

  // The screen (its full name names its block; commands log through it), the file name in the
  // data folder and the page names. With reads_lists, list-box statements read their fields.
  t_menu_layout(h_object* screen, std::string file_name, std::vector<std::string> page_names, bool reads_lists);
  ~t_menu_layout();
  t_menu_layout(const t_menu_layout&) = delete;
  t_menu_layout& operator=(const t_menu_layout&) = delete;

  void set_services(const t_menu_services& services) { m_services = services; }
  // Hands the renderer the render groups and the window the window group, and joins the screen
  // to them (the second render group too when join_second), and to the renderer's own group.
  void join_groups(const std::string& render, const std::string& second, const std::string& window, bool join_second);
  const t_menu_services& services() const { return m_services; }

  // ---- reading ----
  // Reads the layout file of the data folder into the sprite map and the pages (appended).
  void load(const std::string& data_folder);
  // Parses one item statement of the type and appends it to the page.
  void read_item(size_t page, uint32_t type, const std::string& statement);
  const std::map<std::string, t_menu_sprite>& sprites() const { return m_sprites; }
  const std::vector<t_menu_item>& items(size_t page) const { return m_pages[page]; }
  size_t page_count() const { return m_page_names.size(); }
  // The layout file's reader (a screen reads blocks of its own from it).
  h_pdfile& file() { return m_file; }

  // ---- commands ----
  void add_command(const std::string& name, t_command handler) { m_commands[name] = std::move(handler); }
  // Clears the click flag and runs the item's command; an unknown command does nothing.
  void run_command(t_menu_item& item);

  // ---- the device ----
  // The unit quad's declaration and vertex buffer, made when missing.
  void create_geometry(plat::t_device* device);
  void release_geometry();
  // The quad's vertices carry a colour word after the position (24-byte vertices: position,
  // colour, texture coordinate) instead of none (20 bytes); set before the geometry is made.
  void use_coloured_quad() { m_coloured_quad = true; }
  bool has_geometry() const { return m_buffer != nullptr; }
  // The effect, its technique (the next valid one when it is missing or invalid) and the
  // parameter handles.
  void lookup_effect(const std::string& effect, const std::string& technique);
  // The sprite atlas's texture name; load_atlas loads it (again).
  void set_menu_texture(const std::string& name) { m_menu_texture = name; }
  void load_atlas();
  // Releases the pages' picture textures and the atlas and forgets their handles: pictures load
  // again when drawn, the atlas on the next load_atlas.
  void release_textures();

  // ---- drawing ----
  // Draws the current page (nothing when its number is not a page).
  void draw_page();
  void draw_item(t_menu_item& item);
  // Pixel coordinates, y down, to clip space: scaling(1, -1, 1) x translation(-W/2, H/2, 0) x
  // OrthoLH(W, H, 1, 100).
  static t_matrix view_projection(float width, float height);
  // The render target's size; false without a renderer.
  bool target_size(float* width, float* height) const;
  // Sets the view-projection of the target, the technique, begins the effect and sets the quad's
  // declaration, pass and stream; false (nothing to draw) when the effect does not begin.
  bool begin_quads(float width, float height);
  void end_quads();
  void draw_quad(float tx0, float ty0, float tx1, float ty1, const t_matrix* world, uint32_t color);
  // Loads the texture on first use and binds it unless it is bound already; 0 when it cannot
  // be loaded.
  uint32_t bind_texture(uint32_t* handle, const std::string* name);
  // The text button test: under the cursor, with hover sound and click dispatch.
  bool hit_test(float x, float y, float width, float height, t_menu_item* item);

  // ---- input ----
  // Puts the system cursor at the middle of the screen (a screen that gains the input does).
  static void centre_cursor();
  // Shows the cursor object with the texture (nothing without either) and enables it.
  static void enable_cursor(i_cursor* cursor, uint32_t texture);
  // A screen's tick while it works: the input delay lowered by the tick's seconds, the queued
  // input applied, and the tick handed on to the input object (when there is one) from the screen.
  void tick(t_msg* msg, h_object* input);
  void handle_input_event(const t_input_event& e);
  // Appends the records of a MSG_INPUT_DATA (bounded by TakeInputEvents); false when it was not
  // a record of input events.
  void queue_input(t_msg* msg);
  void process_input();
  void clear_input() { m_queue.clear(); }
  size_t queued() const { return m_queue.size(); }

  // ---- screen state ----
  uint32_t page = 0;
  float input_delay = 0.0f;  // key records are dropped while above 0
  int32_t click = 0;
  t_menu_item* hovered = nullptr;
  float cursor_x = 0.0f, cursor_y = 0.0f;  // screen position, from the input
  float client_x = 0.0f, client_y = 0.0f;  // client position, computed each frame
  uint32_t atlas = 0;                      // the sprite atlas's texture
  uint32_t bound_texture = 0;              // forgotten at the start of each frame
  // Drawn after the pictures and sprites of the page, before the effect ends (may be empty).
  std::function<void()> draw_over_pictures;
  // Whether the cursor entering a button plays the hover sound and makes it hovered.
  std::function<bool()> hover_condition = [] { return true; };
  // The list boxes' lines (the end menu's observer); none without.
  t_list_source list_source;
  // A screen's own step before the input delay and the hot keys: true when it took the record
  // (the axis records have set the cursor before it).
  std::function<bool(const t_input_event&)> before_keys;
  // A key record no hot key of the page took and that is not the left button.
  std::function<void(const t_input_event&)> other_key;
  // The current page's effect and its parameter handles (a screen draws with them beside the
  // pages).
  uint32_t effect() const { return m_effect; }
  uint32_t view_proj_parameter() const { return m_view_proj; }
  uint32_t world_parameter() const { return m_world; }
  uint32_t texture_matrix_parameter() const { return m_texture_matrix; }

 private:
  h_object* m_screen;
  std::string m_file_name;
  std::vector<std::string> m_page_names;
  bool m_reads_lists;
  bool m_coloured_quad = false;
  h_pdfile m_file;
  std::map<std::string, t_menu_sprite> m_sprites;
  std::vector<std::vector<t_menu_item>> m_pages;
  std::map<std::string, t_command> m_commands;
  std::deque<t_input_event> m_queue;
  t_menu_services m_services;
  std::string m_menu_texture;

  plat::t_vertex_declaration* m_declaration = nullptr;
  plat::t_vertex_buffer* m_buffer = nullptr;
  uint32_t m_effect = 0, m_technique = 0;
  uint32_t m_view_proj = 0, m_world = 0, m_texture_matrix = 0;
  float m_width = 0.0f, m_height = 0.0f;  // the target while a page is drawn
};
