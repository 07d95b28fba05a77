// List boxes and combo boxes, which share their list of strings.
#include <algorithm>
#include <cstring>

#include "ui_control_kit.h"

namespace plat {
namespace {

// Keeps the strings, item data and selection of list boxes and combo boxes and turns clicks and
// keys into selection changes and parent notices. Both window procedures hand their entry messages
// to the same t_string_list, which keeps the current index in step when entries come and go.
// Selecting by message sends the parent no selection notice, so the mouse and key branches send it
// themselves after the change. A combo box adds an open or closed state and its own edit text.
// user_pick_combo drives a combo box from outside through clicks.
struct t_list_entry {
  std::string text;
  t_lparam data = 0;
  bool selected = false;
};

struct t_string_list {
  std::vector<t_list_entry> entries;
  // Index of the current entry, or -1 for none. insert and erase adjust it so that it goes on
  // naming the same entry.
  int32_t cur = -1;

  bool valid(intptr_t i) const { return i >= 0 && static_cast<size_t>(i) < entries.size(); }
  int32_t count() const { return static_cast<int32_t>(entries.size()); }
  // Sorted insertion ignores case and goes after equal entries: "bee" into "Ant", "Cat" lands at
  // 1. Unsorted, a negative or too large position appends. The position used is returned.
  int32_t insert(intptr_t at, const std::string& text, bool sorted) {
    size_t pos;
    if (sorted) {
      pos = 0;
      while (pos < entries.size() && !(upper(text) < upper(entries[pos].text))) ++pos;
    } else {
      pos = (at < 0 || static_cast<size_t>(at) > entries.size()) ? entries.size() : static_cast<size_t>(at);
    }
    entries.insert(entries.begin() + static_cast<ptrdiff_t>(pos), t_list_entry{text});
    // An entry put at or before the current one pushes it down: with cur 2, inserting at 2 makes
    // it 3 and inserting at 3 leaves it. No selection, -1, is below every position and stays.
    if (cur >= static_cast<int32_t>(pos)) ++cur;
    return static_cast<int32_t>(pos);
  }
  bool erase(intptr_t i) {
    if (!valid(i)) return false;
    entries.erase(entries.begin() + i);
    // Removing the current entry leaves no selection rather than passing it to a neighbour.
    if (cur == i)
      cur = -1;
    else if (cur > i)
      --cur;
    return true;
  }
  // Search after the start index, wrapping round: by prefix or exact, ignoring case.
  int32_t find(intptr_t start, const std::string& text, bool exact) const {
    int32_t n = count();
    if (n == 0) return -1;
    // The start entry itself is tried last: with 4 entries and start 2 the order is 3, 0, 1, 2. An
    // invalid start such as -1 searches from the first entry, and a start on the last one wraps to
    // 0 through the remainder below.
    int32_t from = valid(start) ? static_cast<int32_t>(start) + 1 : 0;
    for (int32_t k = 0; k < n; ++k) {
      int32_t i = (from + k) % n;
      const std::string& t = entries[static_cast<size_t>(i)].text;
      if (exact ? equal_nocase(t, text) : prefix_nocase(t, text)) return i;
    }
    return -1;
  }
  // Gives an empty string for a bad index, so the combo box can pass cur even when nothing is
  // selected.
  std::string text_at(intptr_t i) const { return valid(i) ? entries[static_cast<size_t>(i)].text : std::string(); }

  // The entry messages the list box and the combo box share; both answer -1 for a bad index.
  // The text is copied with its terminator into a buffer the caller sized by the length message.
  t_lresult copy_text(intptr_t i, t_lparam out) const {
    if (!valid(i) || !out) return -1;
    const std::string& t = entries[static_cast<size_t>(i)].text;
    std::memcpy(reinterpret_cast<char*>(out), t.c_str(), t.size() + 1);
    return static_cast<t_lresult>(t.size());
  }
  t_lresult text_length(intptr_t i) const {
    return valid(i) ? static_cast<t_lresult>(entries[static_cast<size_t>(i)].text.size()) : -1;
  }
  // Stored data of -1 can't be told from the answer for a bad index.
  t_lresult item_data(intptr_t i) const { return valid(i) ? entries[static_cast<size_t>(i)].data : -1; }
  t_lresult set_item_data(intptr_t i, t_lparam data) {
    if (!valid(i)) return -1;
    entries[static_cast<size_t>(i)].data = data;
    return 0;
  }
};
// The shared methods return a plain -1, which both procedures pass on as their own error code.
static_assert(LB_ERR == -1 && CB_ERR == -1);

struct t_listbox : t_control_state {
  t_string_list list;
  // The first row shown; a click's row is counted from here.
  int32_t top = 0;
};

// In these styles the entries' selected flags hold the selection and cur is just the row last
// acted on. Otherwise cur decides.
bool multi_select(t_window w) { return (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

struct t_combo : t_control_state {
  t_string_list list;
  bool dropped = false;
  std::string edit;  // the text of the edit part (editable combo boxes)
};

// The low two bits of the style hold the combo box's kind as a number, not as separate flags, so
// they are compared as a whole.
bool editable(t_window w) { return (w->style & 0x3) != CBS_DROPDOWNLIST; }

void combo_drop(t_window w, bool drop) {
  auto* c = state_of<t_combo>(w);
  // Returning when nothing changes keeps the parent from getting a second open or close notice, so
  // callers needn't check the state first.
  if (c->dropped == drop) return;
  c->dropped = drop;
  notify_parent_command(w, drop ? CBN_DROPDOWN : CBN_CLOSEUP);
}

// Sends no notice; callers that act for the user do that. An invalid index clears the selection
// but leaves the edit text as it was.
void combo_select(t_window w, int32_t index) {
  auto* c = state_of<t_combo>(w);
  c->list.cur = c->list.valid(index) ? index : -1;
  if (c->list.cur >= 0) c->edit = c->list.text_at(c->list.cur);
}

}  // namespace

t_lresult listbox_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp) {
  auto* lb = state_of<t_listbox>(w);
  t_string_list& l = lb->list;
  // Signed, so that an index of -1 sent in the unsigned parameter is recognised as such.
  auto i = static_cast<intptr_t>(wp);
  switch (msg) {
    case LB_ADDSTRING: return l.insert(-1, text_arg(lp), (w->style & LBS_SORT) != 0);
    // An explicit position wins over LBS_SORT, so this can leave a sorted list out of order.
    case LB_INSERTSTRING: return l.insert(i, text_arg(lp), false);
    case LB_DELETESTRING: return l.erase(i) ? l.count() : LB_ERR;
    case LB_RESETCONTENT: l = t_string_list{}; return 0;
    case LB_GETCOUNT: return l.count();
    case LB_SETCURSEL:
      if (!l.valid(i)) {
        l.cur = -1;
        for (auto& e : l.entries) e.selected = false;
        return i == -1 ? 0 : LB_ERR;
      }
      l.cur = static_cast<int32_t>(i);
      // With multiple selection only cur moves and the flags stay. With single selection the flags
      // are made to match, so exactly one is set.
      if (!multi_select(w))
        for (size_t k = 0; k < l.entries.size(); ++k) l.entries[k].selected = static_cast<intptr_t>(k) == i;
      return i;
    case LB_GETCURSEL: return l.cur;
    case LB_SETSEL: {
      intptr_t idx = lp;
      // Here the index comes in lp and wp says whether to select; index -1 applies to every entry.
      if (idx == -1) {
        for (auto& e : l.entries) e.selected = wp != 0;
        return 0;
      }
      if (!l.valid(idx)) return LB_ERR;
      l.entries[static_cast<size_t>(idx)].selected = wp != 0;
      if (wp) l.cur = static_cast<int32_t>(idx);
      return 0;
    }
    case LB_GETSEL:
      return l.valid(i) ? (multi_select(w) ? l.entries[static_cast<size_t>(i)].selected : i == l.cur) : LB_ERR;
    case LB_GETSELCOUNT: {
      if (!multi_select(w)) return LB_ERR;
      return std::count_if(l.entries.begin(), l.entries.end(), [](const t_list_entry& e) { return e.selected; });
    }
    case LB_GETSELITEMS: {
      if (!multi_select(w) || !lp) return LB_ERR;
      // Writes at most wp indices in ascending order: with rows 0, 2 and 5 selected and wp 2, it
      // stores 0 and 2 and returns 2.
      auto* out = reinterpret_cast<int32_t*>(lp);
      int32_t n = 0;
      for (size_t k = 0; k < l.entries.size() && static_cast<size_t>(n) < wp; ++k)
        if (l.entries[k].selected) out[n++] = static_cast<int32_t>(k);
      return n;
    }
    case LB_GETTEXT: return l.copy_text(i, lp);
    case LB_GETTEXTLEN: return l.text_length(i);
    case LB_GETITEMDATA: return l.item_data(i);
    case LB_SETITEMDATA: return l.set_item_data(i, lp);
    case LB_FINDSTRING: return l.find(i, text_arg(lp), false);
    case LB_FINDSTRINGEXACT: return l.find(i, text_arg(lp), true);
    case LB_SELECTSTRING: {
      int32_t found = l.find(i, text_arg(lp), false);
      // Sent as a message rather than set directly, so the change goes through the window's
      // procedure like a caller's own LB_SETCURSEL.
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
      // With top 3, a click in the second visible row gives row 4. A click below the last entry
      // takes the focus and does nothing more.
      int32_t row = lb->top + point_of(lp).y / ROW_HEIGHT;
      if (!l.valid(row)) return 0;
      if (msg == WM_LBUTTONDOWN) {
        if (multi_select(w)) {
          // A click turns over just this row; the other rows keep their flags.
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
      // The arrows move the selection a row, Page Up and Page Down a page of the rows shown,
      // Home and End to the first and last rows.
      t_rect r;
      get_client_rect(w, r);
      // One row less than fits, so a row stays in common between pages: 10 rows high moves by 9.
      // At least 1, so that a very low list still moves.
      const int32_t page = std::max(1, r.height() / ROW_HEIGHT - 1);
      // With no selection cur is -1, so Down gives row 0, and Up is raised to row 0 as well.
      int32_t next = l.cur;
      if (wp == VK_DOWN)
        next = std::min(l.cur + 1, l.count() - 1);
      else if (wp == VK_UP)
        next = std::max(l.cur - 1, 0);
      else if (wp == VK_NEXT)
        next = std::min(std::max(l.cur, 0) + page, l.count() - 1);
      else if (wp == VK_PRIOR)
        next = std::max(l.cur - page, 0);
      else if (wp == VK_HOME)
        next = 0;
      else if (wp == VK_END)
        next = l.count() - 1;
      else
        return 0;
      // Stops a notice when the selection is already at the end it moves towards, and drops the
      // row numbers an empty list yields.
      if (next != l.cur && l.valid(next)) {
        send_message(w, LB_SETCURSEL, static_cast<t_wparam>(next), 0);
        if (w->style & LBS_NOTIFY) notify_parent_command(w, LBN_SELCHANGE);
      }
      return 0;
    }
    default: return def_window_proc(w, msg, wp, lp);
  }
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
      // combo_select keeps the edit text for a bad index, so it is cleared here, as nothing is
      // selected any more.
      if (!l.valid(i) && editable(w)) c->edit.clear();
      return l.valid(i) ? i : CB_ERR;
    case CB_GETLBTEXT: return l.copy_text(i, lp);
    case CB_GETLBTEXTLEN: return l.text_length(i);
    case CB_GETITEMDATA: return l.item_data(i);
    case CB_SETITEMDATA: return l.set_item_data(i, lp);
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
      // A drop-down list has no text of its own: setting it selects the entry that matches
      // exactly, ignoring case, and fails when there is none. An editable box just stores the text
      // and leaves cur alone.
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
      // The list is closed first, so the parent gets CBN_CLOSEUP before CBN_KILLFOCUS.
      combo_drop(w, false);
      notify_parent_command(w, CBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      take_focus(w);
      t_point p = point_of(lp);
      int32_t h = w->rect.height();
      // The window's height covers just the closed part; the open list's rows are counted from its
      // lower edge. A click one row height below that edge gives row 1.
      if (c->dropped && p.y >= h) {
        // A click in the open list: pick the row, close the list, tell the parent, and let the
        // list's command reach the combo box through its (possibly replaced) procedure.
        int32_t row = (p.y - h) / ROW_HEIGHT;
        if (!l.valid(row)) return 0;
        // Must be worked out before combo_select, which overwrites cur. Picking the same row again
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
      if (wp == VK_DOWN)
        next = std::min(l.cur + 1, l.count() - 1);
      else if (wp == VK_UP)
        next = std::max(l.cur - 1, 0);
      else if (wp == VK_RETURN || wp == VK_ESCAPE) {
        // Return and Escape do nothing while the list is closed. Neither touches the selection;
        // they differ in the notice sent.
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
      // Typing works at the end of the text, as no caret is kept, and does not move the list's
      // selection.
      if (editable(w)) {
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
      // The search starts after the current entry, so repeating a key steps through the matches:
      // with "Ant", "Ape", "Bee" and "Ant" current, 'a' picks "Ape" and a second 'a' wraps back to
      // "Ant". A lone match finds itself and sends nothing.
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

void user_pick_combo(t_window combo, int32_t index) {
  if (!is_window(combo) || !is_window_enabled(combo)) return;
  // Clicks only when the list is closed, since a click on the closed part of an open combo box
  // would shut it.
  if (!send_message(combo, CB_GETDROPPEDSTATE, 0, 0)) user_click(combo);
  // The click runs the parent's handlers, which may have destroyed the combo box.
  if (!is_window(combo)) return;
  // One pixel inside the wanted row, the reverse of the row calculation in combo_proc: index 2
  // gives two row heights and 1 below the closed part, which divides back to 2.
  user_click_at(combo, t_point{1, combo->rect.height() + index * ROW_HEIGHT + 1});
}

}  // namespace plat
