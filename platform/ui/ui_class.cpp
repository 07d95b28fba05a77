// Window classes, creating and destroying windows, their attributes and their geometry.
#include <dlfcn.h>
#include <algorithm>

#include "ui_internal.h"

namespace plat {

// Registers window classes, and creates, changes, locates and destroys the windows made from them,
// all in the shared UI state. A class is keyed by its upper-cased name and the loaded module its
// procedure lies in, so two modules can use one name. A window is in the live set from creation
// until destroy_tree frees it; handlers may destroy windows, so handles are checked against that
// set. Child windows sit in their parent's list with coordinates relative to it; the others sit in
// top_levels, ordered back to front, and their parent is only an owner.
const void* module_of(const void* address) {
  Dl_info info{};
  if (!address || !dladdr(address, &info)) return nullptr;
  return info.dli_fbase;
}

static std::string module_file_of(const void* address) {
  Dl_info info{};
  if (!address || !dladdr(address, &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

// A class whose module was unloaded (its procedure no longer lies in the module that registered
// it) is forgotten, so that a module loaded again can register its class anew.
static bool class_is_live(const void* module, const t_ui_state::t_class& c) {
  // The base address alone is not enough: after an unload another library may be mapped at the
  // same address, so the file name must match too.
  return module_of(reinterpret_cast<const void*>(c.proc)) == module &&
         module_file_of(reinterpret_cast<const void*>(c.proc)) == c.module_file;
}

bool register_class(const std::string& name, t_window_proc proc) {
  if (!proc) return false;
  const void* module = module_of(reinterpret_cast<const void*>(proc));
  auto& classes = ui_state().classes;
  auto key = std::make_pair(upper(name), module);
  auto it = classes.find(key);
  if (it != classes.end()) {
    // A live class of the same name and module refuses the registration; a stale one makes way for
    // the new procedure.
    if (class_is_live(module, it->second)) return false;
    classes.erase(it);
  }
  classes.emplace(key, t_ui_state::t_class{proc, module_file_of(reinterpret_cast<const void*>(proc))});
  return true;
}

// The pointer is only looked up, not dereferenced, so a handle whose record is already freed can
// be passed in.
bool is_window(t_window window) { return window && ui_state().live.count(window) != 0; }

// The class as the module sees it: its own, else a built-in one.
static t_window_proc find_class(const void* module, const std::string& name) {
  auto& classes = ui_state().classes;
  std::string key = upper(name);
  // The module holding this very function, which is where the built-in classes are looked up.
  static const void* const self = module_of(reinterpret_cast<const void*>(&module_of));
  // The caller's module comes first, so its own class hides a built-in one of the same name.
  for (const void* m : {module, self}) {
    auto it = classes.find(std::make_pair(key, m));
    if (it == classes.end()) continue;
    if (class_is_live(m, it->second)) return it->second.proc;
    classes.erase(it);
  }
  return nullptr;
}

t_window create_window(const std::string& class_name, const std::string& text, uint32_t style, int32_t x, int32_t y,
                       int32_t width, int32_t height, t_window parent, uint32_t id, void* create_param,
                       uint32_t ex_style) {
  // The return address tells which module is calling, and so whose classes to search. Code that
  // creates windows on behalf of another module has to name that module through create_window_for.
  return create_window_for(module_of(__builtin_return_address(0)), class_name, text, style, x, y, width, height, parent,
                           id, create_param, ex_style);
}

t_window create_window_for(const void* module, const std::string& class_name, const std::string& text, uint32_t style,
                           int32_t x, int32_t y, int32_t width, int32_t height, t_window parent, uint32_t id,
                           void* create_param, uint32_t ex_style) {
  t_ui_state& s = ui_state();
  t_window_proc proc = find_class(module, class_name);
  if (!proc) return nullptr;
  if (parent && !is_window(parent)) return nullptr;
  if ((style & WS_CHILD) && !parent) return nullptr;
  auto* w = new t_window_rec;
  w->class_name = class_name;
  w->proc = proc;
  w->text = text;
  w->style = style;
  w->ex_style = ex_style;
  w->id = id;
  w->parent = parent;
  w->rect = t_rect{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  // The window is live and linked before WM_CREATE, so its handler can already use the handle and
  // create children in it.
  s.live.insert(w);
  if (w->is_child())
    parent->children.push_back(w);
  else
    s.top_levels.push_back(w);
  // An answer of -1 to WM_CREATE rejects the window, which then goes through the normal
  // destruction; destroy_window does nothing if the handler has already destroyed it.
  if (send_message(w, WM_CREATE, 0, reinterpret_cast<t_lparam>(create_param)) == -1) {
    destroy_window(w);
    return nullptr;
  }
  if (!is_window(w)) return nullptr;
  if ((style & WS_VISIBLE) && !w->is_child()) set_active_window(w);
  return w;
}

// Order matters here: owned windows go first, then WM_DESTROY reaches the window while its
// children still exist, then the children go, and WM_NCDESTROY comes last. The record stays live
// throughout, so the handlers can still query it.
static void destroy_tree(t_window w) {
  t_ui_state& s = ui_state();
  // Marks the window so that a destroy_window call from one of its own handlers returns false and
  // does not free it twice.
  w->destroying = true;
  // Owned top-level windows go first, as their owner's do.
  std::vector<t_window> owned;
  // The owned windows are collected first because destroying them changes top_levels during the
  // walk.
  for (t_window t : s.top_levels)
    if (t->parent == w && !t->destroying) owned.push_back(t);
  for (t_window t : owned)
    if (is_window(t)) destroy_tree(t);
  // These handles are cleared before WM_DESTROY, so a handler no longer finds the dying window as
  // focus, capture or active window. No focus or activation messages are sent for this.
  if (s.focus == w) s.focus = nullptr;
  if (s.capture == w) s.capture = nullptr;
  if (s.active == w) s.active = nullptr;
  if (s.closing == w) s.closing = nullptr;
  send_message(w, WM_DESTROY, 0, 0);
  // A copy is walked, since each destroyed child removes itself from the parent's list.
  std::vector<t_window> kids = w->children;
  for (t_window c : kids)
    if (is_window(c) && !c->destroying) destroy_tree(c);
  send_message(w, WM_NCDESTROY, 0, 0);
  // Unlink and free.
  if (w->is_child() && is_window(w->parent)) {
    auto& siblings = w->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
  }
  s.top_levels.erase(std::remove(s.top_levels.begin(), s.top_levels.end(), w), s.top_levels.end());
  // Timers and queued messages of the window must go before the record is freed, or a later one
  // would be delivered to a dangling pointer.
  s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [w](const t_timer& t) { return t.window == w; }),
                 s.timers.end());
  s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(), [w](const t_message& m) { return m.window == w; }),
                s.queue.end());
  if (w->menu) destroy_menu(w->menu);
  screen_window_destroyed(w);
  s.live.erase(w);
  delete w;
}

bool destroy_window(t_window window) {
  if (!is_window(window) || window->destroying) return false;
  destroy_tree(window);
  return true;
}

t_lresult def_window_proc(t_window window, uint32_t message, t_wparam wparam, t_lparam lparam) {
  if (!is_window(window)) return 0;
  switch (message) {
    case WM_SETTEXT:
      // A null lparam clears the text.
      window->text = lparam ? reinterpret_cast<const char*>(lparam) : "";
      screen_window_retitled(window);
      return 1;
    case WM_GETTEXT: return copy_text(window->text, reinterpret_cast<char*>(lparam), static_cast<int32_t>(wparam));
    case WM_GETTEXTLENGTH: return static_cast<t_lresult>(window->text.size());
    case WM_SETFONT: window->font = reinterpret_cast<t_font>(wparam); return 0;
    case WM_GETFONT: return reinterpret_cast<t_lresult>(window->font);
    case WM_CLOSE: destroy_window(window); return 0;
    default: return 0;
  }
}

intptr_t get_window_long(t_window window, int32_t index) {
  if (!is_window(window)) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<intptr_t>(window->proc);
    case GWLP_ID: return window->id;
    case GWL_STYLE: return window->style;
    case GWL_EXSTYLE: return window->ex_style;
    case GWLP_USERDATA: return window->user_data;
    default: return 0;
  }
}

intptr_t set_window_long(t_window window, int32_t index, intptr_t value) {
  if (!is_window(window)) return 0;
  intptr_t old = get_window_long(window, index);
  switch (index) {
    case GWLP_WNDPROC: window->proc = reinterpret_cast<t_window_proc>(value); break;
    case GWLP_ID: window->id = static_cast<uint32_t>(value); break;
    case GWL_STYLE: window->style = static_cast<uint32_t>(value); break;
    case GWL_EXSTYLE: window->ex_style = static_cast<uint32_t>(value); break;
    case GWLP_USERDATA: window->user_data = value; break;
    default: return 0;
  }
  // Reached only for a known index; an unknown one has returned 0 without any change.
  signal_change(window);
  return old;
}

std::string get_window_text(t_window window) {
  if (!is_window(window)) return {};
  // The text is asked for by message and not read from the record, so a procedure that keeps its
  // own text can answer.
  auto n = send_message(window, WM_GETTEXTLENGTH, 0, 0);
  if (n <= 0) return {};
  // One byte more leaves room for the terminator: a length of 2 gives a 3-byte buffer, and the
  // reported count is then clamped to 0..2 before the string is cut.
  std::string buffer(static_cast<size_t>(n) + 1, '\0');
  auto got = send_message(window, WM_GETTEXT, buffer.size(), reinterpret_cast<t_lparam>(buffer.data()));
  buffer.resize(static_cast<size_t>(std::clamp<t_lresult>(got, 0, n)));
  return buffer;
}

bool set_window_text(t_window window, const std::string& text) {
  if (!is_window(window)) return false;
  return send_message(window, WM_SETTEXT, 0, reinterpret_cast<t_lparam>(text.c_str())) != 0;
}

std::string get_class_name(t_window window) { return is_window(window) ? window->class_name : std::string(); }

t_window get_parent(t_window window) { return is_window(window) ? window->parent : nullptr; }

t_window get_dlg_item(t_window dialog, uint32_t id) {
  if (!is_window(dialog)) return nullptr;
  // Only direct children are searched, and the earliest created wins if an id occurs twice.
  for (t_window c : dialog->children)
    if (c->id == id) return c;
  return nullptr;
}

uint32_t get_dlg_ctrl_id(t_window window) { return is_window(window) ? window->id : 0; }

std::vector<t_window> get_children(t_window window) {
  return is_window(window) ? window->children : std::vector<t_window>{};
}

t_window find_window(const std::string& class_name, const std::string& text) {
  for (t_window w : ui_state().top_levels) {
    // An empty class name or text matches any window. The walk runs from the back of the z-order,
    // so among several matches the rearmost is returned.
    if (!class_name.empty() && !equal_nocase(w->class_name, class_name)) continue;
    if (!text.empty() && w->text != text) continue;
    return w;
  }
  return nullptr;
}

bool enable_window(t_window window, bool enable) {
  if (!is_window(window)) return false;
  bool was_disabled = (window->style & WS_DISABLED) != 0;
  // Nothing changes and no WM_ENABLE is sent when the window is already in the wanted state. The
  // result tells whether it was disabled before the call, not whether the call succeeded.
  if (was_disabled == !enable) return was_disabled;
  if (enable) {
    window->style &= ~WS_DISABLED;
  } else {
    window->style |= WS_DISABLED;
    t_ui_state& s = ui_state();
    // A disabled window loses the focus silently, without WM_KILLFOCUS; a focused child of it
    // keeps the focus.
    if (s.focus == window) s.focus = nullptr;
  }
  send_message(window, WM_ENABLE, enable ? 1 : 0, 0);
  return was_disabled;
}

bool is_window_enabled(t_window window) { return is_window(window) && !(window->style & WS_DISABLED); }

bool show_window(t_window window, int32_t command) {
  if (!is_window(window)) return false;
  bool was = (window->style & WS_VISIBLE) != 0;
  bool show = command != SW_HIDE;
  if (show) {
    window->style |= WS_VISIBLE;
    if (!window->is_child()) {
      auto& z = ui_state().top_levels;
      // Moving the window to the end of top_levels raises it to the front, even if it was already
      // visible.
      z.erase(std::remove(z.begin(), z.end(), window), z.end());
      z.push_back(window);
      // SW_SHOW and SW_SHOWNA raise the window without activating it; the other showing commands
      // activate it too.
      if (command != SW_SHOWNA && command != SW_SHOW) set_active_window(window);
    }
  } else {
    window->style &= ~WS_VISIBLE;
  }
  if (was != show) send_message(window, WM_SHOWWINDOW, show ? 1 : 0, 0);
  return was;
}

bool is_window_visible(t_window window) {
  // A window counts as visible only if it and each parent up to its top-level window have
  // WS_VISIBLE.
  for (t_window w = window; is_window(w); w = w->is_child() ? w->parent : nullptr)
    if (!(w->style & WS_VISIBLE)) return false;
  return is_window(window);
}

t_point client_origin(t_window window) {
  t_point p;
  // Adds the offsets up to the top-level window: a child at (10, 20) in a window at (100, 50)
  // starts at (110, 70). Windows have no frame here, so the client area begins at the window's own
  // corner.
  for (t_window w = window; is_window(w); w = w->is_child() ? w->parent : nullptr) {
    p.x += w->rect.left;
    p.y += w->rect.top;
  }
  return p;
}

bool get_window_rect(t_window window, t_rect& out) {
  if (!is_window(window)) return false;
  t_point o = client_origin(window);
  out = t_rect{o.x, o.y, o.x + window->rect.width(), o.y + window->rect.height()};
  return true;
}

bool get_client_rect(t_window window, t_rect& out) {
  if (!is_window(window)) return false;
  out = t_rect{0, 0, window->rect.width(), window->rect.height()};
  return true;
}

bool move_window(t_window window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
  if (!is_window(window)) return false;
  // Negative sizes become empty rectangles. The new rectangle is stored before the messages, so
  // their handlers already read the new geometry.
  window->rect = t_rect{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  send_message(window, WM_MOVE, 0, make_lparam(x, y));
  send_message(window, WM_SIZE, 0, make_lparam(width, height));
  if (repaint) invalidate_rect(window, nullptr, true);
  return true;
}

bool client_to_screen(t_window window, t_point& point) {
  if (!is_window(window)) return false;
  t_point o = client_origin(window);
  point.x += o.x;
  point.y += o.y;
  return true;
}

bool screen_to_client(t_window window, t_point& point) {
  if (!is_window(window)) return false;
  t_point o = client_origin(window);
  point.x -= o.x;
  point.y -= o.y;
  return true;
}

bool invalidate_rect(t_window window, const t_rect*, bool) { return is_window(window); }
bool update_window(t_window window) { return is_window(window); }

t_point get_screen_size() { return ui_state().screen; }
void set_screen_size(int32_t width, int32_t height) { ui_state().screen = t_point{width, height}; }

static bool contains(const t_rect& r, t_point p) {
  // Right and bottom edges are outside, so a point on the border between two adjoining windows
  // belongs to just one of them.
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

static t_window child_from_point(t_window w, t_point screen) {
  // Later children lie on top, so the walk starts at the end and goes down into the first visible
  // child that holds the point. Disabled children are not skipped.
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    t_window c = *it;
    t_rect r;
    if (!(c->style & WS_VISIBLE) || !get_window_rect(c, r) || !contains(r, screen)) continue;
    return child_from_point(c, screen);
  }
  return w;
}

t_window window_from_point(t_point screen) {
  auto& z = ui_state().top_levels;
  for (auto it = z.rbegin(); it != z.rend(); ++it) {
    t_rect r;
    if (!((*it)->style & WS_VISIBLE) || !get_window_rect(*it, r) || !contains(r, screen)) continue;
    return child_from_point(*it, screen);
  }
  return nullptr;
}

t_font create_font(const t_font_desc& desc) {
  auto* f = new t_font_rec{desc};
  ui_state().fonts.insert(f);
  return f;
}

bool delete_font(t_font font) {
  auto& fonts = ui_state().fonts;
  // Erasing from the set comes first, so null or a font already deleted returns false and is not
  // freed again.
  if (!fonts.erase(font)) return false;
  delete font;
  return true;
}

const t_font_desc* font_desc(t_font font) { return ui_state().fonts.count(font) ? &font->desc : nullptr; }

bool set_window_pos(t_window window, t_window, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) {
  if (!is_window(window)) return false;
  t_rect r = window->rect;
  // A dimension that is not to change is filled from the current rectangle, because move_window
  // always sets position and size together.
  if (flags & SWP_NOMOVE) {
    x = r.left;
    y = r.top;
  }
  if (flags & SWP_NOSIZE) {
    width = r.width();
    height = r.height();
  }
  // With both flags set there is nothing to move, so a call that only shows or hides sends no
  // WM_MOVE or WM_SIZE.
  if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
    move_window(window, x, y, width, height, true);
    screen_window_placed(window);
  }
  if (flags & SWP_SHOWWINDOW) show_window(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOWNORMAL);
  if (flags & SWP_HIDEWINDOW) show_window(window, SW_HIDE);
  return true;
}

int32_t get_system_metrics(int32_t index) {
  t_point screen = get_screen_size();
  return index == SM_CXSCREEN ? screen.x : index == SM_CYSCREEN ? screen.y : 0;
}

// The area to paint is the whole client area each time, as invalidate_rect records no region.
bool begin_paint(t_window window, t_paint& paint) { return get_client_rect(window, paint.area); }
bool end_paint(t_window window, const t_paint&) { return is_window(window); }

}  // namespace plat
