// Resource modules, dialog templates and dialogs made from them.
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "ui_internal.h"

namespace plat {

// Turns the text resources of a module into live dialogs and menus. A resource is looked up by
// type and id, the first match winning; its text is split line by line into tokens, from which the
// parsers build a t_dialog_template or a menu tree. create_dialog_for makes the dialog window,
// then its controls, sends WM_INITDIALOG, sets the focus and shows the window, in that order.
// After that dialog_window_proc offers messages to the dialog procedure before the default
// handling, and dialog_key turns Esc and Enter into button commands or WM_CLOSE.
const std::string* t_resource_module::find(uint32_t type, uint32_t id) const {
  for (const t_entry& e : entries)
    if (e.type == type && e.id == id) return &e.text;
  return nullptr;
}

namespace {

// One line of a resource text split into words and quoted strings.
struct t_token {
  std::string text;
  // Lets the parsers tell a keyword or number from a text that merely looks like one: "12" in
  // quotes is never read as a number.
  bool quoted = false;
};

bool split_line(const std::string& line, std::vector<t_token>& out, std::string& error) {
  out.clear();
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    // The carriage return counts as a blank, so text with CRLF line ends splits the same way as
    // text with plain line feeds.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    t_token tok;
    if (c == '"') {
      tok.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        // A backslash keeps the next character as it is, whichever it is, so \" does not end the
        // string: "a\"b" gives a"b. A backslash that ends the line has nothing to escape and is
        // kept; the string is then unterminated.
        if (d == '\\' && i < line.size()) {
          tok.text += line[i++];
        } else if (d == '"') {
          closed = true;
          break;
        } else {
          tok.text += d;
        }
      }
      if (!closed) {
        error = "unterminated string";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') tok.text += line[i++];
    }
    out.push_back(std::move(tok));
  }
  return true;
}

bool to_number(const t_token& tok, int64_t lo, int64_t hi, int64_t& out) {
  if (tok.quoted || tok.text.empty()) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(tok.text.c_str(), &end, 0);
  // The test of *end refuses trailing characters, as in 12px. The value is compared as 64 bits, so
  // a style of 0xFFFFFFFF passes its upper limit without wrapping and -1 fails its lower limit of
  // 0.
  if (errno || *end || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Reads consecutive tokens from the given index into the outputs, in order, all with the same
// limits. Outputs before a bad token have already been written when it returns false, so callers
// must drop them on failure.
template <class T>
bool read_numbers(const std::vector<t_token>& toks, size_t from, std::initializer_list<T*> outs, int64_t lo,
                  int64_t hi) {
  size_t i = from;
  for (T* o : outs) {
    int64_t v;
    if (i >= toks.size() || !to_number(toks[i++], lo, hi, v)) return false;
    *o = static_cast<T>(v);
  }
  return true;
}

bool blank_or_comment(const std::vector<t_token>& toks) {
  return toks.empty() || (!toks[0].quoted && !toks[0].text.empty() && toks[0].text[0] == '#');
}

// The range of a signed 16-bit number. Positions may use all of it; widths and heights start at 0.
constexpr int64_t COORD_MIN = -32768, COORD_MAX = 32767;

}  // namespace

bool parse_dialog_template(const std::string& text, t_dialog_template& out, std::string* error) {
  std::istringstream in(text);
  std::string line, why;
  std::vector<t_token> toks;
  bool have_head = false;
  // The result is gathered here and moved to the caller's template only at the end, so a failed
  // parse leaves that template as it was.
  t_dialog_template tmpl;
  int line_no = 0;
  auto fail = [&](const std::string& reason) {
    if (error) *error = "line " + std::to_string(line_no) + ": " + reason;
    return false;
  };
  while (std::getline(in, line)) {
    ++line_no;
    if (!split_line(line, toks, why)) return fail(why);
    if (blank_or_comment(toks)) continue;
    const std::string& kw = toks[0].text;
    if (kw == "dialog" && !toks[0].quoted) {
      if (have_head) return fail("second dialog line");
      uint32_t style = 0;
      // Seven tokens: the keyword, five numbers and the caption. In dialog 10 20 200 100 0
      // "Setup", index 1 starts x and y, 3 starts width and height, 5 is the style and 6 the
      // caption.
      if (toks.size() != 7 || !read_numbers<int32_t>(toks, 1, {&tmpl.x, &tmpl.y}, COORD_MIN, COORD_MAX) ||
          !read_numbers<int32_t>(toks, 3, {&tmpl.width, &tmpl.height}, 0, COORD_MAX) ||
          !read_numbers<uint32_t>(toks, 5, {&style}, 0, 0xFFFFFFFFll) || !toks[6].quoted)
        return fail("expected: dialog x y width height style \"caption\"");
      tmpl.style = style;
      tmpl.caption = toks[6].text;
      have_head = true;
    } else if (kw == "control" && !toks[0].quoted) {
      if (!have_head) return fail("control before the dialog line");
      t_dialog_item_template item;
      // Nine tokens: the id is at 1, the class at 2, the style at 3, x and y from 4, width and
      // height from 6, and the text at 8. The id is limited to 16 bits.
      if (toks.size() != 9 || !read_numbers<uint32_t>(toks, 1, {&item.id}, 0, 0xFFFF) || !toks[2].quoted ||
          !read_numbers<uint32_t>(toks, 3, {&item.style}, 0, 0xFFFFFFFFll) ||
          !read_numbers<int32_t>(toks, 4, {&item.x, &item.y}, COORD_MIN, COORD_MAX) ||
          !read_numbers<int32_t>(toks, 6, {&item.width, &item.height}, 0, COORD_MAX) || !toks[8].quoted)
        return fail("expected: control id \"class\" style x y width height \"text\"");
      item.class_name = toks[2].text;
      item.text = toks[8].text;
      tmpl.items.push_back(std::move(item));
    } else {
      return fail("unknown keyword '" + kw + "'");
    }
  }
  if (!have_head) return fail("no dialog line");
  out = std::move(tmpl);
  return true;
}

// The window procedure of every dialog: the dialog procedure first, then the default handling.
static t_lresult dialog_window_proc(t_window window, uint32_t message, t_wparam wparam, t_lparam lparam) {
  if (message == WM_CREATE) {
    // create_dialog_for passes the dialog procedure as the creation parameter, and it arrives here
    // as lparam. It is stored before any other handling, so later messages can reach it; WM_CREATE
    // itself is not passed on to it.
    auto proc = reinterpret_cast<t_window_proc>(lparam);
    if (proc) window->dialog_proc = proc;
    return 0;
  }
  if (window->dialog_proc) {
    t_lresult r = window->dialog_proc(window, message, wparam, lparam);
    // The answer to WM_INITDIALOG goes back even when it is 0, because create_dialog_for reads it
    // to decide on the focus. The window is tested again because the procedure may have destroyed
    // it, and the default handling must not touch it then.
    if (r != 0 || message == WM_INITDIALOG || !is_window(window)) return r;
  }
  switch (message) {
    case WM_CLOSE: return 0;  // a dialog closes only when its procedure destroys it
    default: return def_window_proc(window, message, wparam, lparam);
  }
}

void register_dialog_class() { register_class(UI_CLASS_DIALOG, &dialog_window_proc); }

namespace {

bool is_push_button(t_window w) {
  const uint32_t type = w->style & BS_TYPEMASK;
  return equal_nocase(w->class_name, UI_CLASS_BUTTON) && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

// The button Enter presses: the push button with the focus, else the default push button, else
// the IDOK control; null when the dialog has none of them.
t_window default_button(t_window dialog) {
  t_window focus = get_focus();
  // Only a direct child of the dialog counts, so a focused button in another window does not
  // answer this dialog's Enter.
  if (focus && focus->parent == dialog && is_push_button(focus)) return focus;
  for (t_window c : dialog->children)
    if (is_push_button(c) && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return c;
  return get_dlg_item(dialog, IDOK);
}

// WM_COMMAND of a button's click, as the button itself sends it; nothing when it is disabled.
void press_button(t_window dialog, uint32_t id, t_window button) {
  if (button && !is_window_enabled(button)) return;
  send_message(dialog, WM_COMMAND, make_wparam(id, BN_CLICKED), reinterpret_cast<t_lparam>(button));
}

}  // namespace

bool dialog_key(t_window dialog, uint32_t vkey) {
  // A disabled dialog does not take the key.
  if (!is_window(dialog) || dialog->is_child() || !equal_nocase(dialog->class_name, UI_CLASS_DIALOG) ||
      !is_window_enabled(dialog) || get_menu(dialog))
    return false;
  if (vkey == VK_ESCAPE) {
    if (t_window cancel = get_dlg_item(dialog, IDCANCEL))
      press_button(dialog, IDCANCEL, cancel);
    else
      send_message(dialog, WM_CLOSE, 0, 0);
    // The key counts as taken even when the button was disabled and nothing was sent. The dialog
    // is not touched after the send, as its procedure may have destroyed it.
    return true;
  }
  if (vkey == VK_RETURN) {
    t_window button = default_button(dialog);
    // With no button found, IDOK is sent with a null control handle, and the disabled test in
    // press_button is passed over.
    press_button(dialog, button ? get_dlg_ctrl_id(button) : static_cast<uint32_t>(IDOK), button);
    return true;
  }
  return false;
}

t_window create_dialog_indirect(const t_dialog_template& tmpl, t_window parent, t_window_proc dialog_proc,
                                t_lparam param) {
  // The return address tells which module called, so it must be read in the function the caller
  // enters. create_dialog_param reads its own for the same reason; going through this function
  // would name the module of this code instead.
  return create_dialog_for(module_of(__builtin_return_address(0)), tmpl, parent, dialog_proc, param);
}

t_window create_dialog_for(const void* module, const t_dialog_template& tmpl, t_window parent,
                           t_window_proc dialog_proc, t_lparam param) {
  if (parent && !is_window(parent)) return nullptr;
  t_point origin;
  if (parent) origin = client_origin(parent);
  // The dialog is always made as a hidden top-level window. WS_VISIBLE is looked up again in the
  // template at the end, so the person does not see it before its controls and WM_INITDIALOG are
  // done.
  uint32_t style = tmpl.style & ~(WS_CHILD | WS_VISIBLE);
  // Template positions count from the parent's client area: with that at 100,50 on the screen, a
  // dialog at 10,20 opens at 110,70.
  t_window dlg = create_window_for(module, UI_CLASS_DIALOG, tmpl.caption, style, origin.x + tmpl.x, origin.y + tmpl.y,
                                   tmpl.width, tmpl.height, parent, 0, reinterpret_cast<void*>(dialog_proc), 0);
  if (!dlg) return nullptr;
  for (const t_dialog_item_template& item : tmpl.items) {
    t_window c = create_window_for(module, item.class_name, item.text, item.style | WS_CHILD | WS_VISIBLE, item.x,
                                   item.y, item.width, item.height, dlg, item.id, nullptr, 0);
    if (!c) {
      // One control that cannot be made fails the whole dialog, before its procedure has seen
      // WM_INITDIALOG.
      destroy_window(dlg);
      return nullptr;
    }
  }
  t_lresult focus_default = send_message(dlg, WM_INITDIALOG, 0, param);
  // The procedure may destroy the dialog while it handles WM_INITDIALOG, so the handle is tested
  // before its children are read.
  if (!is_window(dlg)) return nullptr;
  if (focus_default) {
    for (t_window c : dlg->children)
      if ((c->style & WS_TABSTOP) && !(c->style & WS_DISABLED)) {
        set_focus(c);
        // Leaving right after set_focus also means the child list is not walked further once focus
        // handling may have changed it.
        break;
      }
  }
  if (is_window(dlg) && (tmpl.style & WS_VISIBLE)) show_window(dlg, SW_SHOWNORMAL);
  return is_window(dlg) ? dlg : nullptr;
}

t_window create_dialog_param(t_instance instance, uint32_t template_id, t_window parent, t_window_proc dialog_proc,
                             t_lparam param) {
  if (!instance) return nullptr;
  const std::string* text = instance->find(RT_DIALOG, template_id);
  if (!text) return nullptr;
  t_dialog_template tmpl;
  if (!parse_dialog_template(*text, tmpl)) return nullptr;
  return create_dialog_for(module_of(__builtin_return_address(0)), tmpl, parent, dialog_proc, param);
}

// ---- menus -----------------------------------------------------------------------------------

t_menu load_menu_text(const std::string& text, std::string* error) {
  std::istringstream in(text);
  std::string line, why;
  std::vector<t_token> toks;
  int line_no = 0;
  t_menu root = nullptr;
  // The menus still open, innermost last; new items go to the last. For menu, popup, item, end,
  // end it holds the bar, then bar and popup, then the bar again, then nothing.
  std::vector<t_menu> stack;
  auto fail = [&](const std::string& reason) -> t_menu {
    if (error) *error = "line " + std::to_string(line_no) + ": " + reason;
    if (root) destroy_menu(root);
    return nullptr;
  };
  while (std::getline(in, line)) {
    ++line_no;
    if (!split_line(line, toks, why)) return fail(why);
    if (blank_or_comment(toks)) continue;
    const std::string& kw = toks[0].text;
    if (toks[0].quoted) return fail("keyword expected");
    if (kw == "menu") {
      if (root) return fail("second menu line");
      root = create_menu();
      stack.push_back(root);
    } else if (!root || stack.empty()) {
      return fail("'" + kw + "' outside a menu");
    } else if (kw == "popup") {
      if (toks.size() != 2 || !toks[1].quoted) return fail("expected: popup \"text\"");
      t_menu sub = create_popup_menu();
      // The popup is attached to its parent as soon as it is made, so when a later line fails,
      // destroying the root frees it too.
      append_menu(stack.back(), MF_POPUP, reinterpret_cast<uintptr_t>(sub), toks[1].text);
      stack.push_back(sub);
    } else if (kw == "item") {
      uint32_t id = 0;
      if (toks.size() < 3 || !read_numbers<uint32_t>(toks, 1, {&id}, 0, 0xFFFF) || !toks[2].quoted)
        return fail("expected: item id \"text\" [checked] [grayed]");
      uint32_t flags = MF_STRING;
      for (size_t i = 3; i < toks.size(); ++i) {
        if (toks[i].text == "checked")
          flags |= MF_CHECKED;
        else if (toks[i].text == "grayed")
          flags |= MF_GRAYED;
        else
          return fail("unknown item flag '" + toks[i].text + "'");
      }
      append_menu(stack.back(), flags, id, toks[2].text);
    } else if (kw == "separator") {
      append_menu(stack.back(), MF_SEPARATOR, 0, "");
    } else if (kw == "end") {
      stack.pop_back();
    } else {
      return fail("unknown keyword '" + kw + "'");
    }
  }
  if (!root) return fail("no menu line");
  return root;
}

t_menu load_menu(t_instance instance, uint32_t menu_id) {
  if (!instance) return nullptr;
  const std::string* text = instance->find(RT_MENU, menu_id);
  return text ? load_menu_text(*text) : nullptr;
}

}  // namespace plat
