// The built-in controls: button, static text, edit (and rich edit as plain text), list box,
// combo box, list view, tree view, tab control and track bar. Each keeps its state in memory
// and answers the messages of its kind; user input arrives as mouse and key messages.
#include <algorithm>
#include <cstring>

#include "ui_internal.h"

namespace plat {

namespace {

// Geometry of the drawn-nowhere controls, so that clicks and rectangles agree.
constexpr int32_t ROW_HEIGHT = 16;     // list box, list view and drop-down rows
constexpr int32_t HEADER_HEIGHT = 20;  // the list view's column header

// Returns the control's state, creating it on first use, so a window needs no setup message before
// it can answer. The cast is unchecked: a window must be used with one T for its whole life. The
// window owns the state, so the pointer dies with it.
template <class T>
T* state_of(t_window w) {
  if (!w->control) w->control = std::make_unique<T>();
  return static_cast<T*>(w->control.get());
}

const char* text_arg(t_lparam lparam) { return lparam ? reinterpret_cast<const char*>(lparam) : ""; }

// Unpacks the coordinates as signed 16-bit halves, so a low word of 0xFFFF gives x = -1 and not
// 65535.
t_point point_of(t_lparam lparam) {
  return t_point{static_cast<int16_t>(lparam & 0xFFFF), static_cast<int16_t>((lparam >> 16) & 0xFFFF)};
}

// Mouse clicks give focusable controls the focus.
void take_focus(t_window w) {
  if (get_focus() != w) set_focus(w);
}

// ---- button ------------------------------------------------------------------------------------
struct t_button : t_control_state {
  uint32_t check = BST_UNCHECKED;
  bool pressed = false;
};

// Applies a completed click: changes the check state if the button's type calls for it, then sends
// BN_CLICKED. The parent is told last, so it reads the new state, and nothing of the button is
// used afterwards because the parent may destroy it. Types other than the AUTO ones keep their
// check until BM_SETCHECK changes it.
void click_button(t_window w) {
  auto* b = state_of<t_button>(w);
  uint32_t type = w->style & BS_TYPEMASK;
  if (type == BS_GROUPBOX) return;
  if (type == BS_AUTOCHECKBOX) b->check = b->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  if (type == BS_AUTO3STATE) b->check = (b->check + 1) % 3;
  if (type == BS_AUTORADIOBUTTON) {
    // The group: the siblings from the last WS_GROUP at or before this one to the next WS_GROUP.
    if (w->is_child()) {
      auto& sib = w->parent->children;
      auto me = std::find(sib.begin(), sib.end(), w);
      // The walk back stops on a button that has WS_GROUP itself. With siblings A (WS_GROUP), B
      // and C (WS_GROUP), a click on B gives the range A to B, so C keeps its check.
      auto first = me;
      while (first != sib.begin() && !((*first)->style & WS_GROUP)) --first;
      auto last = me + 1;
      while (last != sib.end() && !((*last)->style & WS_GROUP)) ++last;
      // Other kinds of control can stand inside the group. The class and type tests come before
      // state_of, which would otherwise hand back another control's state as a t_button.
      for (auto it = first; it != last; ++it)
        if (*it != w && equal_nocase((*it)->class_name, UI_CLASS_BUTTON) &&
            ((*it)->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
          state_of<t_button>(*it)->check = BST_UNCHECKED;
    }
    b->check = BST_CHECKED;
  }
  notify_parent_command(w, BN_CLICKED);
}

t_lresult button_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp) {
  auto* b = state_of<t_button>(w);
  switch (msg) {
    case BM_GETCHECK: return b->check;
    case BM_SETCHECK: b->check = static_cast<uint32_t>(wp); return 0;
    case BM_GETSTATE: return b->check | (b->pressed ? 0x4 : 0) | (get_focus() == w ? 0x8 : 0);
    case BM_SETSTATE: b->pressed = wp != 0; return 0;
    // Plays a press and a release through the window's procedure, so a subclass sees the same
    // messages as for a mouse click.
    case BM_CLICK:
      send_message(w, WM_LBUTTONDOWN, 0, 0);
      send_message(w, WM_LBUTTONUP, 0, 0);
      return 0;
    case WM_LBUTTONDOWN:
      if ((w->style & BS_TYPEMASK) != BS_GROUPBOX) take_focus(w);
      b->pressed = true;
      return 0;
    case WM_LBUTTONUP:
      if (b->pressed) {
        // Cleared before the click is reported, because the parent may destroy the button while
        // handling BN_CLICKED. A release without an earlier press is ignored.
        b->pressed = false;
        click_button(w);
      }
      return 0;
    case WM_KEYUP:
      if (wp == VK_SPACE) click_button(w);
      return 0;
    default: return def_window_proc(w, msg, wp, lp);
  }
}

t_lresult static_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp) { return def_window_proc(w, msg, wp, lp); }

// ---- edit ------------------------------------------------------------------------------------
struct t_edit : t_control_state {
  // Offsets into the window's text. sel_end is the caret end and may lie before sel_start; equal
  // values mean a bare caret.
  size_t sel_start = 0, sel_end = 0;
  size_t limit = 30000;
};

bool multiline(t_window w) { return (w->style & ES_MULTILINE) != 0; }

// Start offsets of the lines of an edit's text (lines end at "\r\n" or a lone "\n").
std::vector<size_t> line_starts(t_window w) {
  // Offset 0 is a line even for empty text, so callers may index the first element. "ab\r\nc\n"
  // gives 0, 4 and 6: the final newline opens an empty last line.
  std::vector<size_t> starts{0};
  if (!multiline(w)) return starts;
  const std::string& t = w->text;
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i] == '\n') starts.push_back(i + 1);
  return starts;
}

// Length of the line beginning at start, without its line ending. A '\r' is dropped only when a
// '\n' follows it: "ab\r\nc" gives 2 from offset 0, while a lone '\r' at the end of the text
// counts as a character.
size_t line_length_at(t_window w, size_t start) {
  const std::string& t = w->text;
  size_t end = multiline(w) ? t.find('\n', start) : std::string::npos;
  if (end == std::string::npos) end = t.size();
  if (end > start && t[end - 1] == '\r' && end < t.size()) --end;
  return end - start;
}

size_t line_of_char(t_window w, size_t index) {
  auto starts = line_starts(w);
  size_t line = 0;
  while (line + 1 < starts.size() && starts[line + 1] <= index) ++line;
  return line;
}

// The common path for typing, deleting and EM_REPLACESEL: removes the selection, inserts what the
// limit allows and leaves a bare caret behind the inserted text. An empty text therefore acts as a
// plain delete. The read-only style is not checked here; the key handlers do that.
void edit_replace_selection(t_window w, const std::string& text, bool notify) {
  auto* e = state_of<t_edit>(w);
  // The selection is ordered and clipped to the text, so the replace below gets a valid range even
  // when the selection was set backwards or reaches past the end.
  size_t a = std::min({e->sel_start, e->sel_end, w->text.size()});
  size_t b = std::min(std::max(e->sel_start, e->sel_end), w->text.size());
  std::string insert = text;
  // Room counts the selected characters as already gone. With 10 characters, 3 of them selected,
  // and a limit of 12, 7 remain and 5 may be added. The comparison comes first because the
  // subtraction is unsigned and would wrap for text longer than the limit.
  size_t room = e->limit > w->text.size() - (b - a) ? e->limit - (w->text.size() - (b - a)) : 0;
  if (insert.size() > room) {
    insert.resize(room);
    notify_parent_command(w, EN_MAXTEXT);
  }
  w->text.replace(a, b - a, insert);
  e->sel_start = e->sel_end = a + insert.size();
  if (notify) notify_parent_command(w, EN_CHANGE);
}

t_lresult edit_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp) {
  auto* e = state_of<t_edit>(w);
  size_t len = w->text.size();
  switch (msg) {
    case WM_SETTEXT:
      w->text = text_arg(lp);
      e->sel_start = e->sel_end = 0;
      notify_parent_command(w, EN_CHANGE);
      return 1;
    case EM_GETSEL:
    case EM_EXGETSEL: {
      auto a = static_cast<uint32_t>(std::min(e->sel_start, e->sel_end));
      auto b = static_cast<uint32_t>(std::max(e->sel_start, e->sel_end));
      // EM_GETSEL writes 32-bit offsets through the optional pointers and also packs both into the
      // result, where each keeps just its low 16 bits: an offset of 70000 comes back as 4464
      // there.
      if (msg == EM_GETSEL) {
        if (wp) *reinterpret_cast<uint32_t*>(wp) = a;
        if (lp) *reinterpret_cast<uint32_t*>(lp) = b;
        return static_cast<t_lresult>(make_wparam(a, b));
      }
      if (lp) {
        reinterpret_cast<int32_t*>(lp)[0] = static_cast<int32_t>(a);
        reinterpret_cast<int32_t*>(lp)[1] = static_cast<int32_t>(b);
      }
      return 0;
    }
    case EM_SETSEL:
    case EM_EXSETSEL: {
      intptr_t a, b;
      if (msg == EM_SETSEL) {
        a = static_cast<intptr_t>(wp);
        b = lp;
      } else {
        if (!lp) return 0;
        a = reinterpret_cast<const int32_t*>(lp)[0];
        b = reinterpret_cast<const int32_t*>(lp)[1];
      }
      if (a == -1) {  // remove the selection, keeping the caret
        e->sel_start = e->sel_end;
        return 0;
      }
      // A negative position means the end of the text and a large one is cut to it. With 5
      // characters, 0 and -1 select everything, and 2 and 99 select 2 to 5. A start of -1 was
      // handled above.
      auto clip = [len](intptr_t v) { return v < 0 ? len : std::min(static_cast<size_t>(v), len); };
      e->sel_start = clip(a);
      e->sel_end = clip(b);
      return 0;
    }
    case EM_REPLACESEL: edit_replace_selection(w, text_arg(lp), true); return 0;
    case EM_GETLINECOUNT: return static_cast<t_lresult>(line_starts(w).size());
    case EM_LINEINDEX: {
      auto starts = line_starts(w);
      intptr_t line = static_cast<intptr_t>(wp);
      if (line == -1) line = static_cast<intptr_t>(line_of_char(w, e->sel_end));
      if (line < 0 || static_cast<size_t>(line) >= starts.size()) return -1;
      return static_cast<t_lresult>(starts[static_cast<size_t>(line)]);
    }
    case EM_LINEFROMCHAR: {
      intptr_t index = static_cast<intptr_t>(wp);
      return static_cast<t_lresult>(line_of_char(w, index < 0 ? e->sel_end : static_cast<size_t>(index)));
    }
    // The parameter is a character offset and not a line number: the line around that offset is
    // measured, or the caret's line for a negative value.
    case EM_LINELENGTH: {
      intptr_t index = static_cast<intptr_t>(wp);
      size_t at = index < 0 ? e->sel_end : std::min(static_cast<size_t>(index), len);
      return static_cast<t_lresult>(line_length_at(w, line_starts(w)[line_of_char(w, at)]));
    }
    case EM_GETLINE: {
      // The buffer's first word holds its size in characters; no terminator is written.
      auto starts = line_starts(w);
      if (!lp || wp >= starts.size()) return 0;
      char* buffer = reinterpret_cast<char*>(lp);
      uint16_t room;
      std::memcpy(&room, buffer, sizeof room);
      size_t n = std::min<size_t>(line_length_at(w, starts[wp]), room);
      std::memcpy(buffer, w->text.data() + starts[wp], n);
      return static_cast<t_lresult>(n);
    }
    case EM_LIMITTEXT:
    case EM_EXLIMITTEXT: {
      size_t v = msg == EM_LIMITTEXT ? static_cast<size_t>(wp) : static_cast<size_t>(lp);
      // Zero asks for the largest limit of the edit's kind. A lower limit does not cut the text
      // already there; it just leaves no room to add.
      e->limit = v ? v : (multiline(w) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
      return 0;
    }
    case EM_GETLIMITTEXT: return static_cast<t_lresult>(e->limit);
    case EM_SETREADONLY:
      // The flag lives in the window style, where WM_CHAR and the Delete key look for it.
      // EM_REPLACESEL and WM_SETTEXT still change a read-only edit.
      w->style = wp ? (w->style | ES_READONLY) : (w->style & ~ES_READONLY);
      return 1;
    case EM_SCROLLCARET:
    case EM_SETCHARFORMAT:
    case EM_SETBKGNDCOLOR:
    case EM_SETEVENTMASK: return 0;  // nothing is drawn
    case WM_SETFOCUS: notify_parent_command(w, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: notify_parent_command(w, EN_KILLFOCUS); return 0;
    case WM_LBUTTONDOWN: take_focus(w); return 0;
    case WM_CHAR: {
      if (w->style & ES_READONLY) return 0;
      auto c = static_cast<unsigned char>(wp);
      if (c == 0x08) {
        // Without a selection, Backspace first selects the character before the caret, so the
        // shared replace removes it. At offset 0 nothing is selected.
        if (e->sel_start == e->sel_end && e->sel_end > 0) e->sel_start = e->sel_end - 1;
        edit_replace_selection(w, "", true);
      } else if (c == '\r') {
        // Enter is stored as the two characters \r\n, which take two places of the limit; a
        // single-line edit ignores the key.
        if (multiline(w)) edit_replace_selection(w, "\r\n", true);
      } else if (c >= 0x20 || (c == '\t' && multiline(w))) {
        if ((w->style & ES_NUMBER) && (c < '0' || c > '9')) return 0;
        edit_replace_selection(w, std::string(1, static_cast<char>(c)), true);
      }
      return 0;
    }
    case WM_KEYDOWN:
      switch (wp) {
        case VK_DELETE:
          if (w->style & ES_READONLY) return 0;
          if (e->sel_start == e->sel_end && e->sel_end < len) e->sel_end = e->sel_start + 1;
          edit_replace_selection(w, "", true);
          return 0;
        case VK_HOME: e->sel_start = e->sel_end = 0; return 0;
        case VK_END: e->sel_start = e->sel_end = len; return 0;
        case VK_LEFT: e->sel_start = e->sel_end = e->sel_end ? e->sel_end - 1 : 0; return 0;
        case VK_RIGHT: e->sel_start = e->sel_end = std::min(e->sel_end + 1, len); return 0;
        default: return 0;
      }
    default: return def_window_proc(w, msg, wp, lp);
  }
}

t_lresult richedit_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp) {
  // Set on each message, so the edit code already sees a multi-line control when it handles the
  // first one, whatever style the window was created with.
  w->style |= ES_MULTILINE;
  return edit_proc(w, msg, wp, lp);
}

// ---- list box and the list of a combo box ----------------------------------------------------
struct t_list_entry {
  std::string text;
  t_lparam data = 0;
  bool selected = false;
};

// The entries and current index shared by the list box and the combo box. Insert and erase keep
// cur on the same entry or set it to -1, and the control procedures check an index before storing
// it, so cur is -1 or a valid index.
struct t_string_list {
  std::vector<t_list_entry> entries;
  int32_t cur = -1;

  bool valid(intptr_t i) const { return i >= 0 && static_cast<size_t>(i) < entries.size(); }
  int32_t count() const { return static_cast<int32_t>(entries.size()); }
  // Returns the position used. A sorted insert ignores at; otherwise an index outside the list
  // appends, which is how -1 adds to the end.
  int32_t insert(intptr_t at, const std::string& text, bool sorted) {
    size_t pos;
    if (sorted) {
      // Stops at the first entry not below the new text, compared in upper case. "Banana" goes
      // between "apple" and "cherry", and an equal text goes before the one already there. The
      // search assumes that the entries are in order.
      pos = 0;
      while (pos < entries.size() && !(upper(text) < upper(entries[pos].text))) ++pos;
    } else {
      pos = (at < 0 || static_cast<size_t>(at) > entries.size()) ? entries.size() : static_cast<size_t>(at);
    }
    entries.insert(entries.begin() + static_cast<ptrdiff_t>(pos), t_list_entry{text});
    // Keeps the same entry current: with cur at 1, an insert at 1 moves it to 2. A cur of -1 is
    // below every position and stays.
    if (cur >= static_cast<int32_t>(pos)) ++cur;
    return static_cast<int32_t>(pos);
  }
  bool erase(intptr_t i) {
    if (!valid(i)) return false;
    entries.erase(entries.begin() + i);
    if (cur == i) cur = -1;
    else if (cur > i) --cur;
    return true;
  }
  // Search after the start index, wrapping round: by prefix or exact, ignoring case.
  int32_t find(intptr_t start, const std::string& text, bool exact) const {
    int32_t n = count();
    if (n == 0) return -1;
    // Starts behind the given entry and reaches that entry last. With 3 entries and start 1 the
    // order is 2, 0, 1; an invalid start such as -1 begins at 0. An empty prefix matches the first
    // entry tried.
    int32_t from = valid(start) ? static_cast<int32_t>(start) + 1 : 0;
    for (int32_t k = 0; k < n; ++k) {
      int32_t i = (from + k) % n;
      const std::string& t = entries[static_cast<size_t>(i)].text;
      if (exact ? equal_nocase(t, text) : prefix_nocase(t, text)) return i;
    }
    return -1;
  }
  std::string text_at(intptr_t i) const { return valid(i) ? entries[static_cast<size_t>(i)].text : std::string(); }
};

// Selection is held in two ways: list.cur serves a single-selection box, while the selected flags
// serve a multiple-selection one, where cur is just the current row.
struct t_listbox : t_control_state {
  t_string_list list;
  int32_t top = 0;
};

bool multi_select(t_window w) { return (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

t_lresult listbox_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp) {
  auto* lb = state_of<t_listbox>(w);
  t_string_list& l = lb->list;
  auto i = static_cast<intptr_t>(wp);
  switch (msg) {
    case LB_ADDSTRING: return l.insert(-1, text_arg(lp), (w->style & LBS_SORT) != 0);
    case LB_INSERTSTRING: return l.insert(i, text_arg(lp), false);
    case LB_DELETESTRING: return l.erase(i) ? l.count() : LB_ERR;
    case LB_RESETCONTENT: l = t_string_list{}; return 0;
    case LB_GETCOUNT: return l.count();
    case LB_SETCURSEL:
      // An index outside the list clears the selection in both forms. Only -1 counts as a proper
      // request to do so and answers 0; other values answer LB_ERR.
      if (!l.valid(i)) {
        l.cur = -1;
        for (auto& e : l.entries) e.selected = false;
        return i == -1 ? 0 : LB_ERR;
      }
      l.cur = static_cast<int32_t>(i);
      if (!multi_select(w))
        for (size_t k = 0; k < l.entries.size(); ++k) l.entries[k].selected = static_cast<intptr_t>(k) == i;
      return i;
    case LB_GETCURSEL: return l.cur;
    case LB_SETSEL: {
      intptr_t idx = lp;
      if (idx == -1) {
        for (auto& e : l.entries) e.selected = wp != 0;
        return 0;
      }
      if (!l.valid(idx)) return LB_ERR;
      l.entries[static_cast<size_t>(idx)].selected = wp != 0;
      if (wp) l.cur = static_cast<int32_t>(idx);
      return 0;
    }
    case LB_GETSEL: return l.valid(i) ? (multi_select(w) ? l.entries[static_cast<size_t>(i)].selected : i == l.cur) : LB_ERR;
    case LB_GETSELCOUNT: {
      if (!multi_select(w)) return LB_ERR;
      return std::count_if(l.entries.begin(), l.entries.end(), [](const t_list_entry& e) { return e.selected; });
    }
    case LB_GETSELITEMS: {
      if (!multi_select(w) || !lp) return LB_ERR;
      auto* out = reinterpret_cast<int32_t*>(lp);
      int32_t n = 0;
      for (size_t k = 0; k < l.entries.size() && static_cast<size_t>(n) < wp; ++k)
        if (l.entries[k].selected) out[n++] = static_cast<int32_t>(k);
      return n;
    }
    case LB_GETTEXT: {
      if (!l.valid(i) || !lp) return LB_ERR;
      const std::string& t = l.entries[static_cast<size_t>(i)].text;
      std::memcpy(reinterpret_cast<char*>(lp), t.c_str(), t.size() + 1);  // the caller sized it by LB_GETTEXTLEN
      return static_cast<t_lresult>(t.size());
    }
    case LB_GETTEXTLEN: return l.valid(i) ? static_cast<t_lresult>(l.entries[static_cast<size_t>(i)].text.size()) : LB_ERR;
    case LB_GETITEMDATA: return l.valid(i) ? l.entries[static_cast<size_t>(i)].data : LB_ERR;
    case LB_SETITEMDATA:
      if (!l.valid(i)) return LB_ERR;
      l.entries[static_cast<size_t>(i)].data = lp;
      return 0;
    case LB_FINDSTRING: return l.find(i, text_arg(lp), false);
    case LB_FINDSTRINGEXACT: return l.find(i, text_arg(lp), true);
    case LB_SELECTSTRING: {
      int32_t found = l.find(i, text_arg(lp), false);
      if (found >= 0) send_message(w, LB_SETCURSEL, static_cast<t_wparam>(found), 0);
      return found;
    }
    case LB_GETTOPINDEX: return lb->top;
    case LB_SETTOPINDEX:
      if (!l.valid(i)) return LB_ERR;
      lb->top = static_cast<int32_t>(i);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      take_focus(w);
      // With top at 3, a click at y = 40 gives row 3 + 40 / 16 = 5. A click below the last entry
      // gives the focus and nothing more.
      int32_t row = lb->top + point_of(lp).y / ROW_HEIGHT;
      if (!l.valid(row)) return 0;
      // A press changes the selection, and the parent hears of it only with LBS_NOTIFY.
      // LB_SETCURSEL itself sends no notification, so a selection made by the program stays
      // silent. A double click just reports; it selects nothing.
      if (msg == WM_LBUTTONDOWN) {
        if (multi_select(w)) {
          l.entries[static_cast<size_t>(row)].selected = !l.entries[static_cast<size_t>(row)].selected;
          l.cur = row;
        } else {
          send_message(w, LB_SETCURSEL, static_cast<t_wparam>(row), 0);
        }
        if (w->style & LBS_NOTIFY) notify_parent_command(w, LBN_SELCHANGE);
      } else if (w->style & LBS_NOTIFY) {
        notify_parent_command(w, LBN_DBLCLK);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      int32_t next = l.cur;
      if (wp == VK_DOWN) next = std::min(l.cur + 1, l.count() - 1);
      else if (wp == VK_UP) next = std::max(l.cur - 1, 0);
      else return 0;
      // With nothing current, either arrow picks row 0. In an empty list the candidate is either
      // the old value or an invalid index, so nothing happens.
      if (next != l.cur && l.valid(next)) {
        send_message(w, LB_SETCURSEL, static_cast<t_wparam>(next), 0);
        if (w->style & LBS_NOTIFY) notify_parent_command(w, LBN_SELCHANGE);
      }
      return 0;
    }
    default: return def_window_proc(w, msg, wp, lp);
  }
}

// ---- combo box ---------------------------------------------------------------------------------
struct t_combo : t_control_state {
  t_string_list list;
  bool dropped = false;
  std::string edit;  // the text of the edit part (editable combo boxes)
};

bool editable(t_window w) { return (w->style & 0x3) != CBS_DROPDOWNLIST; }

// Reports real changes alone, so closing a list that is already closed, as when the focus is lost,
// sends no CBN_CLOSEUP.
void combo_drop(t_window w, bool drop) {
  auto* c = state_of<t_combo>(w);
  if (c->dropped == drop) return;
  c->dropped = drop;
  notify_parent_command(w, drop ? CBN_DROPDOWN : CBN_CLOSEUP);
}

// Sets the current entry without telling the parent, as callers send the notifications that suit
// them. A valid entry's text is copied to the edit part; an invalid index leaves the edit text,
// which CB_SETCURSEL clears itself.
void combo_select(t_window w, int32_t index) {
  auto* c = state_of<t_combo>(w);
  c->list.cur = c->list.valid(index) ? index : -1;
  if (c->list.cur >= 0) c->edit = c->list.text_at(c->list.cur);
}

t_lresult combo_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp) {
  auto* c = state_of<t_combo>(w);
  t_string_list& l = c->list;
  auto i = static_cast<intptr_t>(wp);
  switch (msg) {
    case CB_ADDSTRING: return l.insert(-1, text_arg(lp), (w->style & CBS_SORT) != 0);
    case CB_INSERTSTRING: return l.insert(i, text_arg(lp), false);
    case CB_DELETESTRING: return l.erase(i) ? l.count() : CB_ERR;
    case CB_RESETCONTENT:
      l = t_string_list{};
      c->edit.clear();
      return 0;
    case CB_GETCOUNT: return l.count();
    case CB_GETCURSEL: return l.cur;
    case CB_SETCURSEL:
      combo_select(w, static_cast<int32_t>(i));
      if (!l.valid(i) && editable(w)) c->edit.clear();
      return l.valid(i) ? i : CB_ERR;
    case CB_GETLBTEXT: {
      if (!l.valid(i) || !lp) return CB_ERR;
      const std::string& t = l.entries[static_cast<size_t>(i)].text;
      std::memcpy(reinterpret_cast<char*>(lp), t.c_str(), t.size() + 1);  // the caller sized it by CB_GETLBTEXTLEN
      return static_cast<t_lresult>(t.size());
    }
    case CB_GETLBTEXTLEN: return l.valid(i) ? static_cast<t_lresult>(l.entries[static_cast<size_t>(i)].text.size()) : CB_ERR;
    case CB_GETITEMDATA: return l.valid(i) ? l.entries[static_cast<size_t>(i)].data : CB_ERR;
    case CB_SETITEMDATA:
      if (!l.valid(i)) return CB_ERR;
      l.entries[static_cast<size_t>(i)].data = lp;
      return 0;
    case CB_FINDSTRING: return l.find(i, text_arg(lp), false);
    case CB_FINDSTRINGEXACT: return l.find(i, text_arg(lp), true);
    case CB_SELECTSTRING: {
      int32_t found = l.find(i, text_arg(lp), false);
      if (found >= 0) combo_select(w, found);
      return found;
    }
    case CB_SHOWDROPDOWN: combo_drop(w, wp != 0); return 1;
    case CB_GETDROPPEDSTATE: return c->dropped ? 1 : 0;
    case CB_LIMITTEXT:
    case CB_SETEDITSEL: return 1;
    case WM_SETTEXT:
      // A drop-down list can show nothing but its entries, so the text must match one exactly,
      // apart from case; otherwise the selection stays and the answer is CB_ERR. An editable box
      // takes any text and leaves the current index alone.
      if (!editable(w)) {
        int32_t found = l.find(-1, text_arg(lp), true);
        if (found < 0) return CB_ERR;
        combo_select(w, found);
        return 1;
      }
      c->edit = text_arg(lp);
      return 1;
    case WM_GETTEXTLENGTH: return static_cast<t_lresult>(editable(w) ? c->edit.size() : l.text_at(l.cur).size());
    case WM_GETTEXT:
      return copy_text(editable(w) ? c->edit : l.text_at(l.cur), reinterpret_cast<char*>(lp), static_cast<int32_t>(wp));
    case WM_SETFOCUS: notify_parent_command(w, CBN_SETFOCUS); return 0;
    case WM_KILLFOCUS:
      combo_drop(w, false);
      notify_parent_command(w, CBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      take_focus(w);
      t_point p = point_of(lp);
      int32_t h = w->rect.height();
      // The open list hangs below the control's own rectangle and belongs to the same window, so y
      // from the height on means a list row. With height 24, y = 41 gives row (41 - 24) / 16 = 1.
      if (c->dropped && p.y >= h) {
        // A click in the open list: pick the row, close the list, tell the parent, and let the
        // list's command reach the combo box through its (possibly replaced) procedure.
        int32_t row = (p.y - h) / ROW_HEIGHT;
        if (!l.valid(row)) return 0;
        // Compared before combo_select overwrites cur. Picking the entry that is already current
        // still closes the list and sends CBN_SELENDOK, but no CBN_SELCHANGE.
        bool changed = row != l.cur;
        combo_select(w, row);
        combo_drop(w, false);
        if (changed) notify_parent_command(w, CBN_SELCHANGE);
        notify_parent_command(w, CBN_SELENDOK);
        send_message(w, WM_COMMAND, make_wparam(COMBO_LIST_ID, LBN_SELCHANGE), 0);
      } else {
        combo_drop(w, !c->dropped);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      int32_t next = l.cur;
      if (wp == VK_DOWN) next = std::min(l.cur + 1, l.count() - 1);
      else if (wp == VK_UP) next = std::max(l.cur - 1, 0);
      else if (wp == VK_RETURN || wp == VK_ESCAPE) {
        if (c->dropped) {
          combo_drop(w, false);
          notify_parent_command(w, wp == VK_RETURN ? CBN_SELENDOK : CBN_SELENDCANCEL);
        }
        return 0;
      } else {
        return 0;
      }
      if (next != l.cur && l.valid(next)) {
        combo_select(w, next);
        notify_parent_command(w, CBN_SELCHANGE);
      }
      return 0;
    }
    case WM_CHAR: {
      auto ch = static_cast<unsigned char>(wp);
      if (editable(w)) {
        // Typing edits the text at its end, as no caret is kept here, and does not move the
        // current index to a matching entry. Control characters other than Backspace are dropped
        // without a notification.
        if (ch == 0x08) {
          if (!c->edit.empty()) c->edit.pop_back();
        } else if (ch >= 0x20) {
          c->edit += static_cast<char>(ch);
        } else {
          return 0;
        }
        notify_parent_command(w, CBN_EDITCHANGE);
        return 0;
      }
      if (ch < 0x20) return 0;
      // A letter jumps to the next entry that begins with it. With Ant, Ape and Bee and Ant
      // current, "a" picks Ape, and a second "a" wraps round to Ant.
      int32_t found = l.find(l.cur, std::string(1, static_cast<char>(ch)), false);
      if (found >= 0 && found != l.cur) {
        combo_select(w, found);
        notify_parent_command(w, CBN_SELCHANGE);
      }
      return 0;
    }
    default: return def_window_proc(w, msg, wp, lp);
  }
}

// ---- list view -------------------------------------------------------------------------------
struct t_lv_col {
  std::string text;
  int32_t width = 0;
  int32_t fmt = LVCFMT_LEFT;
  // Index into a row's texts that this column shows; it need not equal the column's position.
  int32_t sub_item = 0;
  int32_t order = 0;
};
struct t_lv_row {
  std::vector<std::string> texts;  // by sub-item
  t_lparam param = 0;
  uint32_t state = 0;
};
struct t_listview : t_control_state {
  std::vector<t_lv_col> cols;
  std::vector<t_lv_row> rows;
  uint32_t ex_style = 0;

  bool valid(intptr_t i) const { return i >= 0 && static_cast<size_t>(i) < rows.size(); }
  // Grows the row's texts up to the sub-item, so even reading a cell that was never set works and
  // gives an empty text. The caller makes sure that row is valid and sub is not negative. The
  // reference lasts until the row or its texts are resized.
  std::string& cell(size_t row, size_t sub) {
    auto& t = rows[row].texts;
    if (t.size() <= sub) t.resize(sub + 1);
    return t[sub];
  }
};

void lv_set_state(t_window w, t_listview* lv, size_t row, uint32_t state, uint32_t mask) {
  uint32_t old = lv->rows[row].state;
  // Bits in mask are taken from state and the others stay: old 3 with mask 2 and state 0 gives 1.
  // An unchanged result returns early, so the parent hears of real changes alone.
  uint32_t now = (old & ~mask) | (state & mask);
  if (now == old) return;
  // Written before the parent is told, so it reads the new state; after the notification the list
  // view is not touched, since it may be gone.
  lv->rows[row].state = now;
  t_nm_list_view nm;
  nm.item = static_cast<int32_t>(row);
  nm.new_state = now;
  nm.old_state = old;
  nm.changed = LVIF_STATE;
  notify_parent(w, nm.hdr, LVN_ITEMCHANGED);
}

// Each change is told to the parent, which may destroy the list view: stop when it is gone.
void lv_select_only(t_window w, t_listview* lv, size_t row) {
  // The other rows are cleared before the new one is set, so the parent gets the deselections
  // first. The window test stands before each use of lv because the window owns that record, and
  // the size is read anew since the parent may also delete rows.
  for (size_t k = 0; is_window(w) && k < lv->rows.size(); ++k)
    if (k != row) lv_set_state(w, lv, k, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (is_window(w) && row < lv->rows.size())
    lv_set_state(w, lv, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// The rectangle of a cell in client coordinates (row: -1 for the header).
t_rect lv_cell_rect(const t_listview* lv, intptr_t row, size_t col) {
  // Columns lie side by side from x = 0 in the order of cols. With widths 100 and 50, row 2 of
  // column 1 spans x 100 to 150 and y 52 to 68, as 20 + 2 * 16 = 52. A column past the last gives
  // zero width.
  int32_t left = 0;
  for (size_t k = 0; k < col && k < lv->cols.size(); ++k) left += lv->cols[k].width;
  int32_t width = col < lv->cols.size() ? lv->cols[col].width : 0;
  int32_t top = row < 0 ? 0 : HEADER_HEIGHT + static_cast<int32_t>(row) * ROW_HEIGHT;
  return t_rect{left, top, left + width, top + (row < 0 ? HEADER_HEIGHT : ROW_HEIGHT)};
}

// The column whose index the sub-item names (columns keep their insertion sub-items).
size_t lv_column_of(const t_listview* lv, int32_t sub_item) {
  for (size_t k = 0; k < lv->cols.size(); ++k)
    if (lv->cols[k].sub_item == sub_item) return k;
  return static_cast<size_t>(sub_item);
}

void lv_activate(t_window w, int32_t row, int32_t sub, t_point p, uint32_t code) {
  t_nm_item_activate nm;
  nm.item = row;
  nm.sub_item = sub;
  nm.action = p;
  notify_parent(w, nm.hdr, code);
}

t_lresult listview_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp) {
  auto* lv = state_of<t_listview>(w);
  auto i = static_cast<intptr_t>(wp);
  switch (msg) {
    case LVM_GETITEMCOUNT: return static_cast<t_lresult>(lv->rows.size());
    case LVM_INSERTCOLUMN: {
      auto* col = reinterpret_cast<const t_lv_column*>(lp);
      if (!col) return -1;
      t_lv_col c;
      if (col->mask & LVCF_TEXT) c.text = col->text ? col->text : "";
      if (col->mask & LVCF_WIDTH) c.width = col->cx;
      if (col->mask & LVCF_FMT) c.fmt = col->fmt;
      // A negative position goes to the front and one past the end appends. Unless the caller
      // names them, sub-item and order default to the final position.
      size_t at = std::min<size_t>(i < 0 ? 0 : static_cast<size_t>(i), lv->cols.size());
      c.sub_item = (col->mask & LVCF_SUBITEM) ? col->sub_item : static_cast<int32_t>(at);
      c.order = (col->mask & LVCF_ORDER) ? col->order : static_cast<int32_t>(at);
      lv->cols.insert(lv->cols.begin() + static_cast<ptrdiff_t>(at), c);
      return static_cast<t_lresult>(at);
    }
    case LVM_DELETECOLUMN:
      if (i < 0 || static_cast<size_t>(i) >= lv->cols.size()) return 0;
      // The rows keep their texts, and the other columns keep their sub-item numbers, so they show
      // the same cells as before.
      lv->cols.erase(lv->cols.begin() + i);
      return 1;
    case LVM_GETCOLUMN: {
      auto* col = reinterpret_cast<t_lv_column*>(lp);
      if (!col || i < 0 || static_cast<size_t>(i) >= lv->cols.size()) return 0;
      const t_lv_col& c = lv->cols[static_cast<size_t>(i)];
      if (col->mask & LVCF_TEXT) copy_text(c.text, col->text, col->text_max);
      if (col->mask & LVCF_WIDTH) col->cx = c.width;
      if (col->mask & LVCF_FMT) col->fmt = c.fmt;
      if (col->mask & LVCF_SUBITEM) col->sub_item = c.sub_item;
      if (col->mask & LVCF_ORDER) col->order = c.order;
      return 1;
    }
    case LVM_SETCOLUMN: {
      auto* col = reinterpret_cast<const t_lv_column*>(lp);
      if (!col || i < 0 || static_cast<size_t>(i) >= lv->cols.size()) return 0;
      t_lv_col& c = lv->cols[static_cast<size_t>(i)];
      if (col->mask & LVCF_TEXT) c.text = col->text ? col->text : "";
      if (col->mask & LVCF_WIDTH) c.width = col->cx;
      if (col->mask & LVCF_FMT) c.fmt = col->fmt;
      return 1;
    }
    case LVM_GETCOLUMNWIDTH:
      return (i >= 0 && static_cast<size_t>(i) < lv->cols.size()) ? lv->cols[static_cast<size_t>(i)].width : 0;
    case LVM_SETCOLUMNWIDTH:
      if (i < 0 || static_cast<size_t>(i) >= lv->cols.size()) return 0;
      lv->cols[static_cast<size_t>(i)].width = static_cast<int32_t>(static_cast<int16_t>(lp & 0xFFFF));
      return 1;
    case LVM_INSERTITEM: {
      auto* it = reinterpret_cast<const t_lv_item*>(lp);
      // Rows are made through their first cell; further cells are filled later by LVM_SETITEM or
      // LVM_SETITEMTEXT.
      if (!it || it->sub_item != 0) return -1;
      size_t at = std::min<size_t>(it->item < 0 ? lv->rows.size() : static_cast<size_t>(it->item), lv->rows.size());
      t_lv_row row;
      row.texts.resize(1);
      if ((it->mask & LVIF_TEXT) && it->text) row.texts[0] = it->text;
      if (it->mask & LVIF_PARAM) row.param = it->param;
      if (it->mask & LVIF_STATE) row.state = it->state & it->state_mask;
      lv->rows.insert(lv->rows.begin() + static_cast<ptrdiff_t>(at), std::move(row));
      return static_cast<t_lresult>(at);
    }
    case LVM_SETITEM: {
      auto* it = reinterpret_cast<const t_lv_item*>(lp);
      if (!it || !lv->valid(it->item) || it->sub_item < 0) return 0;
      auto row = static_cast<size_t>(it->item);
      if (it->mask & LVIF_TEXT) lv->cell(row, static_cast<size_t>(it->sub_item)) = it->text ? it->text : "";
      // Parameter and state belong to the whole row, so they are accepted with sub-item 0 alone.
      // The state comes last because its notification may end with the list view destroyed.
      if (it->sub_item == 0 && (it->mask & LVIF_PARAM)) lv->rows[row].param = it->param;
      if (it->sub_item == 0 && (it->mask & LVIF_STATE)) lv_set_state(w, lv, row, it->state, it->state_mask);
      return 1;
    }
    case LVM_SETITEMTEXT: {
      auto* it = reinterpret_cast<const t_lv_item*>(lp);
      if (!it || !lv->valid(i) || it->sub_item < 0) return 0;
      lv->cell(static_cast<size_t>(i), static_cast<size_t>(it->sub_item)) = it->text ? it->text : "";
      return 1;
    }
    case LVM_GETITEMTEXT: {
      auto* it = reinterpret_cast<t_lv_item*>(lp);
      if (!it || !lv->valid(i) || it->sub_item < 0) return 0;
      return copy_text(lv->cell(static_cast<size_t>(i), static_cast<size_t>(it->sub_item)), it->text, it->text_max);
    }
    case LVM_GETITEM: {
      auto* it = reinterpret_cast<t_lv_item*>(lp);
      if (!it || !lv->valid(it->item) || it->sub_item < 0) return 0;
      auto row = static_cast<size_t>(it->item);
      if (it->mask & LVIF_TEXT) copy_text(lv->cell(row, static_cast<size_t>(it->sub_item)), it->text, it->text_max);
      if (it->mask & LVIF_PARAM) it->param = lv->rows[row].param;
      if (it->mask & LVIF_STATE) it->state = lv->rows[row].state & it->state_mask;
      return 1;
    }
    case LVM_DELETEITEM:
      if (!lv->valid(i)) return 0;
      lv->rows.erase(lv->rows.begin() + i);
      return 1;
    case LVM_DELETEALLITEMS: lv->rows.clear(); return 1;
    case LVM_GETNEXTITEM: {
      uint32_t flags = static_cast<uint32_t>(lp) & (LVNI_FOCUSED | LVNI_SELECTED);
      // The search begins after row i, or at row 0 for a negative i. All requested flags must be
      // set in the same row, and with no flags the next row matches.
      for (size_t k = i < 0 ? 0 : static_cast<size_t>(i) + 1; k < lv->rows.size(); ++k)
        if ((lv->rows[k].state & flags) == flags) return static_cast<t_lresult>(k);
      return -1;
    }
    case LVM_SETITEMSTATE: {
      auto* it = reinterpret_cast<const t_lv_item*>(lp);
      if (!it) return 0;
      if (i == -1) {
        for (size_t k = 0; is_window(w) && k < lv->rows.size(); ++k) lv_set_state(w, lv, k, it->state, it->state_mask);
        return 1;
      }
      if (!lv->valid(i)) return 0;
      lv_set_state(w, lv, static_cast<size_t>(i), it->state, it->state_mask);
      return 1;
    }
    case LVM_GETITEMSTATE: return lv->valid(i) ? lv->rows[static_cast<size_t>(i)].state & static_cast<uint32_t>(lp) : 0;
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(lv->rows.begin(), lv->rows.end(), [](const t_lv_row& r) { return r.state & LVIS_SELECTED; });
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      uint32_t old = lv->ex_style;
      // wparam selects the bits to change, and zero means all of them: old 1 with mask 32 and
      // value 32 gives 33, while with mask 0 it gives 32.
      uint32_t mask = wp ? static_cast<uint32_t>(wp) : 0xFFFFFFFFu;
      lv->ex_style = (old & ~mask) | (static_cast<uint32_t>(lp) & mask);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return lv->ex_style;
    case LVM_ENSUREVISIBLE: return lv->valid(i) ? 1 : 0;
    case LVM_GETITEMRECT: {
      // In: left holds the part (LVIR_*). The whole row, or its first column for the label.
      auto* r = reinterpret_cast<t_rect*>(lp);
      if (!r || !lv->valid(i)) return 0;
      t_rect first = lv_cell_rect(lv, i, 0);
      if (r->left == LVIR_LABEL || r->left == LVIR_ICON) {
        *r = first;
      } else {
        // Without columns the subtraction would wrap, so column 0 is used and yields zero width.
        t_rect last = lv_cell_rect(lv, i, lv->cols.empty() ? 0 : lv->cols.size() - 1);
        *r = t_rect{0, first.top, last.right, first.bottom};
      }
      return 1;
    }
    case LVM_GETSUBITEMRECT: {
      // In: top holds the sub-item, left the part (LVIR_*).
      auto* r = reinterpret_cast<t_rect*>(lp);
      if (!r || !lv->valid(i) || r->top < 0) return 0;
      int32_t sub = r->top;
      size_t col = lv_column_of(lv, sub);
      if (col >= lv->cols.size()) return 0;
      // LVIR_BOUNDS of sub-item 0 means the whole row; any other part gives the cell's own
      // rectangle.
      if (sub == 0 && r->left == LVIR_BOUNDS) {
        t_rect last = lv_cell_rect(lv, i, lv->cols.size() - 1);
        t_rect first = lv_cell_rect(lv, i, 0);
        *r = t_rect{0, first.top, last.right, first.bottom};
      } else {
        *r = lv_cell_rect(lv, i, col);
      }
      return 1;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      take_focus(w);
      t_point p = point_of(lp);
      // The header needs its own test, as y = 10 would otherwise give -10 / 16 = 0, the first row.
      // A y from 20 to 35 is row 0, and 40 is row 1.
      intptr_t row = p.y < HEADER_HEIGHT ? -1 : (p.y - HEADER_HEIGHT) / ROW_HEIGHT;
      if (row < 0) {
        // A click on the header.
        for (size_t k = 0; k < lv->cols.size(); ++k) {
          t_rect r = lv_cell_rect(lv, -1, k);
          if (p.x >= r.left && p.x < r.right) {
            t_nm_list_view nm;
            nm.sub_item = static_cast<int32_t>(k);
            notify_parent(w, nm.hdr, LVN_COLUMNCLICK);
          }
        }
        return 0;
      }
      // Stays -1 for a point right of the last column; such a click, like one below the last row,
      // is reported with row -1 and leaves the selection as it was.
      int32_t sub = -1;
      for (size_t k = 0; k < lv->cols.size(); ++k) {
        t_rect r = lv_cell_rect(lv, row, k);
        if (p.x >= r.left && p.x < r.right) sub = lv->cols[k].sub_item;
      }
      if (!lv->valid(row) || sub < 0) {
        lv_activate(w, -1, 0, p, msg == WM_LBUTTONDOWN ? NM_CLICK : NM_DBLCLK);
        return 0;
      }
      auto r32 = static_cast<int32_t>(row);
      if (msg == WM_LBUTTONDOWN) {
        // Selection comes before NM_CLICK, so the parent already finds the clicked row selected.
        // The notifications may destroy the list view, hence the window tests before lv is used
        // again.
        lv_select_only(w, lv, static_cast<size_t>(row));
        if (!is_window(w)) return 0;
        lv_activate(w, r32, sub, p, NM_CLICK);
        if (is_window(w) && (lv->ex_style & LVS_EX_ONECLICKACTIVATE)) lv_activate(w, r32, sub, p, LVN_ITEMACTIVATE);
      } else {
        lv_activate(w, r32, sub, p, NM_DBLCLK);
        if (is_window(w) && !(lv->ex_style & (LVS_EX_ONECLICKACTIVATE | LVS_EX_TWOCLICKACTIVATE)))
          lv_activate(w, r32, sub, p, LVN_ITEMACTIVATE);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      t_nm_lv_keydown kd;
      kd.vkey = static_cast<uint16_t>(wp);
      // The parent hears of the key first and may delete rows or the whole control, so the
      // selected row is looked up afterwards.
      notify_parent(w, kd.hdr, LVN_KEYDOWN);
      if (!is_window(w)) return 0;
      intptr_t cur = send_message(w, LVM_GETNEXTITEM, static_cast<t_wparam>(-1), LVNI_SELECTED);
      if (wp == VK_DOWN || wp == VK_UP) {
        intptr_t next = wp == VK_DOWN ? cur + 1 : std::max<intptr_t>(cur - 1, 0);
        if (lv->valid(next)) lv_select_only(w, lv, static_cast<size_t>(next));
      } else if (wp == VK_RETURN) {
        t_nmhdr hdr;
        notify_parent(w, hdr, NM_RETURN);
        // The row is checked again because the parent may have removed it while handling
        // NM_RETURN.
        if (is_window(w) && lv->valid(cur)) lv_activate(w, static_cast<int32_t>(cur), 0, t_point{}, LVN_ITEMACTIVATE);
      }
      return 0;
    }
    default: return def_window_proc(w, msg, wp, lp);
  }
}

// ---- tree view -------------------------------------------------------------------------------
}  // namespace
}  // namespace plat

// A tree item; callers hold its address as the handle. Children are held by unique_ptr so that the
// address stays the same while the vectors grow or shift, and removing an item frees its whole
// subtree. It is defined outside the unnamed namespace because the handle type is declared in
// plat.
struct plat::t_tree_item_rec {
  std::string text;
  t_lparam param = 0;
  uint32_t state = 0;
  t_tree_item parent = nullptr;
  std::vector<std::unique_ptr<t_tree_item_rec>> children;
};

namespace plat {
namespace {

struct t_treeview : t_control_state {
  t_tree_item_rec root;  // the invisible root; its children are the root items
  // The handles now in the tree. A handle from a caller is looked up here before it is
  // dereferenced, which turns away a deleted item as long as its address has not been reused.
  std::set<t_tree_item> live;
  t_tree_item selected = nullptr;

  bool valid(t_tree_item i) const { return i && live.count(i) != 0; }
  t_tree_item_rec* parent_rec(t_tree_item i) { return i->parent ? i->parent : &root; }
  // Takes an item and all below it out of live and drops the selection if it lies there. The
  // records themselves stay; the caller erases them afterwards.
  void forget(t_tree_item i) {
    for (auto& c : i->children) forget(c.get());
    live.erase(i);
    if (selected == i) selected = nullptr;
  }
  size_t index_in_parent(t_tree_item i) {
    auto& sib = parent_rec(i)->children;
    for (size_t k = 0; k < sib.size(); ++k)
      if (sib[k].get() == i) return k;
    return sib.size();
  }
};

void tv_select(t_window w, t_treeview* tv, t_tree_item item) {
  if (tv->selected == item) return;
  t_nm_tree_view nm;
  nm.old_item.item = tv->selected;
  nm.new_item.item = item;
  // The old item may be null here, so its flag and parameter are touched only if it is live.
  if (tv->valid(tv->selected)) {
    tv->selected->state &= ~TVIS_SELECTED;
    nm.old_item.param = tv->selected->param;
  }
  tv->selected = item;
  if (item) {
    item->state |= TVIS_SELECTED;
    nm.new_item.param = item->param;
  }
  notify_parent(w, nm.hdr, TVN_SELCHANGED);
}

t_lresult treeview_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp) {
  auto* tv = state_of<t_treeview>(w);
  switch (msg) {
    case TVM_INSERTITEM: {
      auto* ins = reinterpret_cast<const t_tv_insert*>(lp);
      if (!ins) return 0;
      t_tree_item_rec* parent = &tv->root;
      if (ins->parent && ins->parent != TVI_ROOT) {
        if (!tv->valid(ins->parent)) return 0;
        parent = ins->parent;
      }
      auto rec = std::make_unique<t_tree_item_rec>();
      if ((ins->item.mask & TVIF_TEXT) && ins->item.text) rec->text = ins->item.text;
      if (ins->item.mask & TVIF_PARAM) rec->param = ins->item.param;
      // The selected flag is masked out, since it is for tv_select to set it and keep it in step
      // with tv->selected.
      if (ins->item.mask & TVIF_STATE) rec->state = ins->item.state & ins->item.state_mask & ~TVIS_SELECTED;
      rec->parent = parent == &tv->root ? nullptr : parent;
      // The end is the fallback: a null or unknown sibling in after appends the item.
      size_t at = parent->children.size();
      if (ins->after == TVI_FIRST) {
        at = 0;
      } else if (ins->after != TVI_LAST && ins->after) {
        for (size_t k = 0; k < parent->children.size(); ++k)
          if (parent->children[k].get() == ins->after) at = k + 1;
      }
      t_tree_item h = rec.get();
      parent->children.insert(parent->children.begin() + static_cast<ptrdiff_t>(at), std::move(rec));
      tv->live.insert(h);
      return reinterpret_cast<t_lresult>(h);
    }
    case TVM_DELETEITEM: {
      auto item = reinterpret_cast<t_tree_item>(lp);
      if (!item || item == TVI_ROOT) {
        for (auto& c : tv->root.children) tv->forget(c.get());
        tv->root.children.clear();
        return 1;
      }
      if (!tv->valid(item)) return 0;
      bool was_selected = tv->selected == item;
      // Must come before the erase: forget walks the subtree, and the record is still needed below
      // to find its parent and position.
      tv->forget(item);
      auto& sib = tv->parent_rec(item)->children;
      sib.erase(sib.begin() + static_cast<ptrdiff_t>(tv->index_in_parent(item)));
      if (was_selected) tv_select(w, tv, nullptr);
      return 1;
    }
    case TVM_GETCOUNT: return static_cast<t_lresult>(tv->live.size());
    case TVM_GETNEXTITEM: {
      auto item = reinterpret_cast<t_tree_item>(lp);
      switch (wp) {
        case TVGN_ROOT: return tv->root.children.empty() ? 0 : reinterpret_cast<t_lresult>(tv->root.children[0].get());
        case TVGN_CARET: return reinterpret_cast<t_lresult>(tv->selected);
        default: break;
      }
      if (!tv->valid(item)) return 0;
      if (wp == TVGN_CHILD)
        return item->children.empty() ? 0 : reinterpret_cast<t_lresult>(item->children[0].get());
      if (wp == TVGN_PARENT) return reinterpret_cast<t_lresult>(item->parent);
      auto& sib = tv->parent_rec(item)->children;
      size_t k = tv->index_in_parent(item);
      if (wp == TVGN_NEXT) return k + 1 < sib.size() ? reinterpret_cast<t_lresult>(sib[k + 1].get()) : 0;
      if (wp == TVGN_PREVIOUS) return k > 0 ? reinterpret_cast<t_lresult>(sib[k - 1].get()) : 0;
      return 0;
    }
    case TVM_SELECTITEM: {
      auto item = reinterpret_cast<t_tree_item>(lp);
      if (wp != TVGN_CARET || (item && !tv->valid(item))) return 0;
      tv_select(w, tv, item);
      return 1;
    }
    case TVM_GETITEM: {
      auto* it = reinterpret_cast<t_tv_item*>(lp);
      if (!it || !tv->valid(it->item)) return 0;
      if (it->mask & TVIF_TEXT) copy_text(it->item->text, it->text, it->text_max);
      if (it->mask & TVIF_PARAM) it->param = it->item->param;
      if (it->mask & TVIF_STATE) it->state = it->item->state & it->state_mask;
      return 1;
    }
    case TVM_SETITEM: {
      auto* it = reinterpret_cast<const t_tv_item*>(lp);
      if (!it || !tv->valid(it->item)) return 0;
      if (it->mask & TVIF_TEXT) it->item->text = it->text ? it->text : "";
      if (it->mask & TVIF_PARAM) it->item->param = it->param;
      if (it->mask & TVIF_STATE)
        it->item->state = (it->item->state & ~it->state_mask) | (it->state & it->state_mask & ~TVIS_SELECTED);
      return 1;
    }
    case TVM_EXPAND: {
      auto item = reinterpret_cast<t_tree_item>(lp);
      if (!tv->valid(item)) return 0;
      if (wp == TVE_EXPAND) item->state |= TVIS_EXPANDED;
      else if (wp == TVE_COLLAPSE) item->state &= ~TVIS_EXPANDED;
      else if (wp == TVE_TOGGLE) item->state ^= TVIS_EXPANDED;
      return 1;
    }
    case WM_LBUTTONDOWN: take_focus(w); return 0;
    default: return def_window_proc(w, msg, wp, lp);
  }
}

// ---- tab control ------------------------------------------------------------------------------
struct t_tab : t_control_state {
  struct t_page {
    std::string text;
    t_lparam param = 0;
  };
  std::vector<t_page> pages;
  int32_t cur = -1;
  bool valid(intptr_t i) const { return i >= 0 && static_cast<size_t>(i) < pages.size(); }
};

t_lresult tab_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp) {
  auto* tc = state_of<t_tab>(w);
  auto i = static_cast<intptr_t>(wp);
  switch (msg) {
    case TCM_GETITEMCOUNT: return static_cast<t_lresult>(tc->pages.size());
    case TCM_INSERTITEM: {
      auto* it = reinterpret_cast<const t_tc_item*>(lp);
      if (!it || i < 0) return -1;
      size_t at = std::min(static_cast<size_t>(i), tc->pages.size());
      t_tab::t_page page;
      if ((it->mask & TCIF_TEXT) && it->text) page.text = it->text;
      if (it->mask & TCIF_PARAM) page.param = it->param;
      tc->pages.insert(tc->pages.begin() + static_cast<ptrdiff_t>(at), page);
      // The first page becomes current. Later inserts at or before the current page move cur up
      // with it: with cur 1, an insert at 0 gives 2.
      if (tc->cur < 0) tc->cur = 0;
      else if (tc->cur >= static_cast<int32_t>(at) && tc->pages.size() > 1) ++tc->cur;
      return static_cast<t_lresult>(at);
    }
    case TCM_GETITEM: {
      auto* it = reinterpret_cast<t_tc_item*>(lp);
      if (!it || !tc->valid(i)) return 0;
      if (it->mask & TCIF_TEXT) copy_text(tc->pages[static_cast<size_t>(i)].text, it->text, it->text_max);
      if (it->mask & TCIF_PARAM) it->param = tc->pages[static_cast<size_t>(i)].param;
      return 1;
    }
    case TCM_SETITEM: {
      auto* it = reinterpret_cast<const t_tc_item*>(lp);
      if (!it || !tc->valid(i)) return 0;
      if (it->mask & TCIF_TEXT) tc->pages[static_cast<size_t>(i)].text = it->text ? it->text : "";
      if (it->mask & TCIF_PARAM) tc->pages[static_cast<size_t>(i)].param = it->param;
      return 1;
    }
    case TCM_DELETEITEM:
      if (!tc->valid(i)) return 0;
      tc->pages.erase(tc->pages.begin() + i);
      if (tc->cur >= static_cast<int32_t>(tc->pages.size())) tc->cur = static_cast<int32_t>(tc->pages.size()) - 1;
      return 1;
    case TCM_DELETEALLITEMS:
      tc->pages.clear();
      tc->cur = -1;
      return 1;
    case TCM_GETCURSEL: return tc->cur;
    // Returns the former index and tells the parent nothing; user_select_tab adds the
    // notifications that go with a user's choice.
    case TCM_SETCURSEL: {
      if (!tc->valid(i)) return -1;
      int32_t old = tc->cur;
      tc->cur = static_cast<int32_t>(i);
      return old;
    }
    default: return def_window_proc(w, msg, wp, lp);
  }
}

// ---- track bar --------------------------------------------------------------------------------
struct t_trackbar : t_control_state {
  int32_t min = 0, max = 100, pos = 0;
  // std::clamp needs a low bound no higher than the high one. While the range is being set in two
  // steps min may exceed max, and then pos becomes min: a range of 10 to 5 gives 10.
  void clamp() { pos = std::clamp(pos, min, std::max(min, max)); }
};

t_lresult trackbar_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp) {
  auto* tb = state_of<t_trackbar>(w);
  switch (msg) {
    case TBM_GETPOS: return tb->pos;
    case TBM_GETRANGEMIN: return tb->min;
    case TBM_GETRANGEMAX: return tb->max;
    case TBM_SETPOS: tb->pos = static_cast<int32_t>(lp); tb->clamp(); return 0;
    case TBM_SETRANGE:
      // Both ends come packed as signed 16-bit halves; the two separate range messages take 32-bit
      // values.
      tb->min = static_cast<int16_t>(lp & 0xFFFF);
      tb->max = static_cast<int16_t>((lp >> 16) & 0xFFFF);
      tb->clamp();
      return 0;
    case TBM_SETRANGEMIN: tb->min = static_cast<int32_t>(lp); tb->clamp(); return 0;
    case TBM_SETRANGEMAX: tb->max = static_cast<int32_t>(lp); tb->clamp(); return 0;
    case WM_LBUTTONDOWN: take_focus(w); return 0;
    default: return def_window_proc(w, msg, wp, lp);
  }
}

}  // namespace

// Runs on the first call of ui_state, so the names are registered before that caller gets the
// state. Both rich edit names share one procedure.
void register_builtin_controls() {
  register_dialog_class();
  register_class(UI_CLASS_BUTTON, &button_proc);
  register_class(UI_CLASS_STATIC, &static_proc);
  register_class(UI_CLASS_EDIT, &edit_proc);
  register_class(UI_CLASS_RICHEDIT, &richedit_proc);
  register_class(UI_CLASS_RICHEDIT20, &richedit_proc);
  register_class(UI_CLASS_LISTBOX, &listbox_proc);
  register_class(UI_CLASS_COMBOBOX, &combo_proc);
  register_class(UI_CLASS_LISTVIEW, &listview_proc);
  register_class(UI_CLASS_TREEVIEW, &treeview_proc);
  register_class(UI_CLASS_TAB, &tab_proc);
  register_class(UI_CLASS_TRACKBAR, &trackbar_proc);
}

// ---- the simulated user's actions on controls ------------------------------------------------

void user_click_list_cell(t_window list_view, int32_t row, int32_t column) {
  if (!is_window(list_view)) return;
  t_rect r;
  // The request travels in the answer's own fields: the sub-item in top and the part in left.
  // LVIR_LABEL asks for the cell, where LVIR_BOUNDS would give the whole row for column 0.
  r.top = column;
  r.left = LVIR_LABEL;
  if (!send_message(list_view, LVM_GETSUBITEMRECT, static_cast<t_wparam>(row), reinterpret_cast<t_lparam>(&r)))
    return;
  user_click_at(list_view, t_point{r.left + 1, r.top + 1});
}

// Opens the list with a click if it is closed, then clicks the row, so the parent gets the
// notifications a user would cause.
void user_pick_combo(t_window combo, int32_t index) {
  if (!is_window(combo) || !is_window_enabled(combo)) return;
  if (!send_message(combo, CB_GETDROPPEDSTATE, 0, 0)) user_click(combo);
  if (!is_window(combo)) return;
  // Reverses the row sum in combo_proc: height 24 and index 2 give y = 57, and (57 - 24) / 16 is 2
  // again.
  user_click_at(combo, t_point{1, combo->rect.height() + index * ROW_HEIGHT + 1});
}

void user_move_trackbar(t_window trackbar, int32_t position) {
  if (!is_window(trackbar) || !is_window_enabled(trackbar)) return;
  take_focus(trackbar);
  send_message(trackbar, TBM_SETPOS, 1, position);
  // Read back because the control may have clamped the requested position, and the parent must be
  // told the real one.
  auto pos = static_cast<int32_t>(send_message(trackbar, TBM_GETPOS, 0, 0));
  if (!trackbar->is_child()) return;
  uint32_t scroll = (trackbar->style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  auto lp = reinterpret_cast<t_lparam>(trackbar);
  // The code sits in the low word and the position in the high one, so the position is cut to 16
  // bits. The end message follows only if the track bar outlived the first.
  send_message(trackbar->parent, scroll, make_wparam(TB_THUMBPOSITION, static_cast<uint32_t>(pos)), lp);
  if (is_window(trackbar)) send_message(trackbar->parent, scroll, make_wparam(TB_ENDTRACK, 0), lp);
}

void user_select_tab(t_window tab, int32_t index) {
  if (!is_window(tab) || !is_window_enabled(tab)) return;
  take_focus(tab);
  t_nmhdr hdr;
  if (notify_parent(tab, hdr, TCN_SELCHANGING) != 0) return;  // the parent refused
  // Checked after the parent's answer, so the page count is the one its handler leaves.
  if (index < 0 || index >= send_message(tab, TCM_GETITEMCOUNT, 0, 0)) return;
  send_message(tab, TCM_SETCURSEL, static_cast<t_wparam>(index), 0);
  t_nmhdr hdr2;
  notify_parent(tab, hdr2, TCN_SELCHANGE);
}

void user_select_tree_item(t_window tree, t_tree_item item) {
  if (!is_window(tree) || !is_window_enabled(tree)) return;
  take_focus(tree);
  // Sent as a message, so treeview_proc checks the handle and tv_select tells the parent if the
  // selection changes.
  send_message(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<t_lparam>(item));
}

}  // namespace plat
