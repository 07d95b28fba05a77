// List views in report style: columns, rows of cells, selection and activation.
#include <algorithm>

#include "ui_control_kit.h"

namespace plat {
namespace {

// Models a report-style list view as a vector of columns and a vector of rows, and answers its
// messages from them. listview_proc sorts messages into column, row, state and geometry groups and
// passes mouse and key input to lv_mouse and lv_key. State changes after insertion go through
// lv_set_state, which tells the parent about real changes only. The parent may destroy the window
// during a notice, so the selection code checks is_window before it uses the state again. The two
// user functions ask for rectangles by message and click inside them.
struct t_lv_col {
  std::string text;
  int32_t width = 0;
  int32_t fmt = LVCFMT_LEFT;
  // Names the cell in a row's texts that this column shows, which may differ from the column's
  // position in cols.
  int32_t sub_item = 0;
  // Stored and handed back; the rectangles follow the position in cols.
  int32_t order = 0;
};
struct t_lv_row {
  std::vector<std::string> texts;  // by sub-item
  t_lparam param = 0;
  // Selected and focused bits together with the check box's image bits, changed under a mask so
  // that one group doesn't disturb the other.
  uint32_t state = 0;
};
struct t_listview : t_control_state {
  std::vector<t_lv_col> cols;
  std::vector<t_lv_row> rows;
  uint32_t ex_style = 0;

  bool valid(intptr_t i) const { return i >= 0 && static_cast<size_t>(i) < rows.size(); }
  // Grows the row on demand, also when a cell is only read: asking for sub-item 3 of a row with
  // one text makes it four, the new ones empty. The row must exist. The reference holds only until
  // the row's texts grow again.
  std::string& cell(size_t row, size_t sub) {
    auto& t = rows[row].texts;
    if (t.size() <= sub) t.resize(sub + 1);
    return t[sub];
  }
};

void lv_set_state(t_window w, t_listview* lv, size_t row, uint32_t state, uint32_t mask) {
  uint32_t old = lv->rows[row].state;
  // Only bits in the mask change: old 3, state 0 and mask 2 give 1.
  uint32_t now = (old & ~mask) | (state & mask);
  if (now == old) return;
  // Stored before the notice, so a parent that reads the state back sees the new value. The index
  // and the list view must be checked again after this call, because the parent may have changed
  // either.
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
  // The others are cleared first, so the parent hears of the deselection before the new selection.
  // is_window comes before the size in the test because lv may be gone with the window, and the
  // size is read afresh since a handler can delete rows.
  for (size_t k = 0; is_window(w) && k < lv->rows.size(); ++k)
    if (k != row) lv_set_state(w, lv, k, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (is_window(w) && row < lv->rows.size())
    lv_set_state(w, lv, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// The rectangle of a cell in client coordinates (row: -1 for the header).
t_rect lv_cell_rect(const t_listview* lv, intptr_t row, size_t col) {
  int32_t left = 0;
  for (size_t k = 0; k < col && k < lv->cols.size(); ++k) left += lv->cols[k].width;
  int32_t width = col < lv->cols.size() ? lv->cols[col].width : 0;
  int32_t top = row < 0 ? 0 : HEADER_HEIGHT + static_cast<int32_t>(row) * ROW_HEIGHT;
  return t_rect{left, top, left + width, top + (row < 0 ? HEADER_HEIGHT : ROW_HEIGHT)};
}

// Whether a client point of a row lies on the row's check box (with check boxes only).
bool lv_on_check_box(const t_listview* lv, intptr_t row, t_point p) {
  if (!(lv->ex_style & LVS_EX_CHECKBOXES) || lv->cols.empty()) return false;
  const t_rect first = lv_cell_rect(lv, row, 0);
  return p.x >= first.left && p.x < first.left + CHECK_BOX_WIDTH;
}

// A click on a row's check box: checked becomes unchecked and anything else checked.
void lv_toggle_check(t_window w, t_listview* lv, size_t row) {
  // A row whose image bits were not set yet counts as unchecked, so its first click checks it. The
  // mask leaves selection and focus alone.
  const uint32_t now = (lv->rows[row].state & LVIS_STATEIMAGEMASK) == LVIS_CHECKED ? LVIS_UNCHECKED : LVIS_CHECKED;
  lv_set_state(w, lv, row, now, LVIS_STATEIMAGEMASK);
}

// The column whose index the sub-item names (columns keep their insertion sub-items).
size_t lv_column_of(const t_listview* lv, int32_t sub_item) {
  for (size_t k = 0; k < lv->cols.size(); ++k)
    if (lv->cols[k].sub_item == sub_item) return k;
  return static_cast<size_t>(sub_item);
}

// Clicks, double clicks and activation share one notice layout and differ in the code. It may end
// the window, so callers test is_window before sending another.
void lv_activate(t_window w, int32_t row, int32_t sub, t_point p, uint32_t code) {
  t_nm_item_activate nm;
  nm.item = row;
  nm.sub_item = sub;
  nm.action = p;
  notify_parent(w, nm.hdr, code);
}

// Columns: insert, delete, read and change them.
t_lresult lv_column_message(t_listview* lv, uint32_t msg, intptr_t i, t_lparam lp) {
  const bool known = i >= 0 && static_cast<size_t>(i) < lv->cols.size();
  switch (msg) {
    case LVM_INSERTCOLUMN: {
      auto* col = reinterpret_cast<const t_lv_column*>(lp);
      if (!col) return -1;
      t_lv_col c;
      if (col->mask & LVCF_TEXT) c.text = col->text ? col->text : "";
      if (col->mask & LVCF_WIDTH) c.width = col->cx;
      if (col->mask & LVCF_FMT) c.fmt = col->fmt;
      // A negative position goes to the front and one past the end is appended; the position used
      // is returned.
      size_t at = std::min<size_t>(i < 0 ? 0 : static_cast<size_t>(i), lv->cols.size());
      // Without an explicit sub-item the column shows the cell numbered like its place at
      // insertion.
      c.sub_item = (col->mask & LVCF_SUBITEM) ? col->sub_item : static_cast<int32_t>(at);
      c.order = (col->mask & LVCF_ORDER) ? col->order : static_cast<int32_t>(at);
      lv->cols.insert(lv->cols.begin() + static_cast<ptrdiff_t>(at), c);
      return static_cast<t_lresult>(at);
    }
    case LVM_DELETECOLUMN:
      if (!known) return 0;
      // The rows' texts stay, as the remaining columns still name their cells by sub-item.
      lv->cols.erase(lv->cols.begin() + i);
      return 1;
    case LVM_GETCOLUMN: {
      auto* col = reinterpret_cast<t_lv_column*>(lp);
      if (!col || !known) return 0;
      const t_lv_col& c = lv->cols[static_cast<size_t>(i)];
      // The caller's mask says which fields to fill; for the text it supplies the buffer and its
      // size.
      if (col->mask & LVCF_TEXT) copy_text(c.text, col->text, col->text_max);
      if (col->mask & LVCF_WIDTH) col->cx = c.width;
      if (col->mask & LVCF_FMT) col->fmt = c.fmt;
      if (col->mask & LVCF_SUBITEM) col->sub_item = c.sub_item;
      if (col->mask & LVCF_ORDER) col->order = c.order;
      return 1;
    }
    case LVM_SETCOLUMN: {
      auto* col = reinterpret_cast<const t_lv_column*>(lp);
      if (!col || !known) return 0;
      t_lv_col& c = lv->cols[static_cast<size_t>(i)];
      // A null text with LVCF_TEXT set empties the heading, as constructing a std::string from
      // null is not allowed.
      if (col->mask & LVCF_TEXT) c.text = col->text ? col->text : "";
      if (col->mask & LVCF_WIDTH) c.width = col->cx;
      if (col->mask & LVCF_FMT) c.fmt = col->fmt;
      return 1;
    }
    case LVM_GETCOLUMNWIDTH: return known ? lv->cols[static_cast<size_t>(i)].width : 0;
    case LVM_SETCOLUMNWIDTH:
      if (!known) return 0;
      // Only the low 16 bits of the parameter count: 0x10064 sets a width of 100.
      lv->cols[static_cast<size_t>(i)].width = static_cast<int32_t>(static_cast<int16_t>(lp & 0xFFFF));
      return 1;
    default: return 0;
  }
}

// Rows and their cells: insert, change, read, delete.
t_lresult lv_row_message(t_window w, t_listview* lv, uint32_t msg, intptr_t i, t_lparam lp) {
  switch (msg) {
    case LVM_GETITEMCOUNT: return static_cast<t_lresult>(lv->rows.size());
    case LVM_INSERTITEM: {
      auto* it = reinterpret_cast<const t_lv_item*>(lp);
      // A row is created through its first cell; further cells are filled with LVM_SETITEM or
      // LVM_SETITEMTEXT.
      if (!it || it->sub_item != 0) return -1;
      // A negative index appends, and one past the end is cut to the end.
      size_t at = std::min<size_t>(it->item < 0 ? lv->rows.size() : static_cast<size_t>(it->item), lv->rows.size());
      t_lv_row row;
      row.texts.resize(1);
      if ((it->mask & LVIF_TEXT) && it->text) row.texts[0] = it->text;
      if (it->mask & LVIF_PARAM) row.param = it->param;
      // Written directly and not through lv_set_state, so a row inserted as selected or checked
      // sends no LVN_ITEMCHANGED.
      if (it->mask & LVIF_STATE) row.state = it->state & it->state_mask;
      lv->rows.insert(lv->rows.begin() + static_cast<ptrdiff_t>(at), std::move(row));
      return static_cast<t_lresult>(at);
    }
    case LVM_SETITEM: {
      auto* it = reinterpret_cast<const t_lv_item*>(lp);
      if (!it || !lv->valid(it->item) || it->sub_item < 0) return 0;
      auto row = static_cast<size_t>(it->item);
      if (it->mask & LVIF_TEXT) lv->cell(row, static_cast<size_t>(it->sub_item)) = it->text ? it->text : "";
      // Param and state belong to the whole row, so they are taken only with sub-item 0.
      if (it->sub_item == 0 && (it->mask & LVIF_PARAM)) lv->rows[row].param = it->param;
      // Kept last because it notifies the parent, after which lv may no longer exist.
      if (it->sub_item == 0 && (it->mask & LVIF_STATE)) lv_set_state(w, lv, row, it->state, it->state_mask);
      return 1;
    }
    case LVM_SETITEMTEXT: {
      auto* it = reinterpret_cast<const t_lv_item*>(lp);
      // The row comes from wp here, not from the item field, and the mask is not consulted.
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
      // The caller gets just the bits it asks for in state_mask.
      if (it->mask & LVIF_STATE) it->state = lv->rows[row].state & it->state_mask;
      return 1;
    }
    case LVM_DELETEITEM:
      if (!lv->valid(i)) return 0;
      // Later rows move up by one and no notice is sent, so indices held from before no longer
      // fit.
      lv->rows.erase(lv->rows.begin() + i);
      return 1;
    case LVM_DELETEALLITEMS: lv->rows.clear(); return 1;
    default: return 0;
  }
}

// The rows' states: finding, setting and counting selected and focused rows.
t_lresult lv_state_message(t_window w, t_listview* lv, uint32_t msg, intptr_t i, t_lparam lp) {
  switch (msg) {
    case LVM_GETNEXTITEM: {
      // Each requested flag must be set on the row. With neither flag, any row matches and the
      // answer is simply the one after i. Starting from -1 includes row 0.
      uint32_t flags = static_cast<uint32_t>(lp) & (LVNI_FOCUSED | LVNI_SELECTED);
      for (size_t k = i < 0 ? 0 : static_cast<size_t>(i) + 1; k < lv->rows.size(); ++k)
        if ((lv->rows[k].state & flags) == flags) return static_cast<t_lresult>(k);
      return -1;
    }
    case LVM_SETITEMSTATE: {
      auto* it = reinterpret_cast<const t_lv_item*>(lp);
      if (!it) return 0;
      if (i == -1) {
        // The window is tested on each pass because a notice for one row may destroy the list
        // view.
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
    default: return 0;
  }
}

// Where rows and cells lie: the row's and the sub-item's rectangles, scrolling into view.
t_lresult lv_geometry_message(const t_listview* lv, uint32_t msg, intptr_t i, t_lparam lp) {
  auto* r = reinterpret_cast<t_rect*>(lp);
  switch (msg) {
    // No scroll position is kept, so rows have fixed places and the answer only tells whether the
    // row exists.
    case LVM_ENSUREVISIBLE: return lv->valid(i) ? 1 : 0;
    case LVM_GETITEMRECT: {
      // In: left holds the part (LVIR_*). The whole row, or its first column for the label.
      if (!r || !lv->valid(i)) return 0;
      t_rect first = lv_cell_rect(lv, i, 0);
      // The part must be read before the rectangle is written, as both use the same structure.
      const int32_t part = r->left;
      if (part == LVIR_LABEL || part == LVIR_ICON) {
        *r = first;
        // The label starts after the check box.
        if (part == LVIR_LABEL && (lv->ex_style & LVS_EX_CHECKBOXES)) r->left += CHECK_BOX_WIDTH;
      } else {
        // The whole row reaches to the right edge of the last column; without columns it has no
        // width.
        t_rect last = lv_cell_rect(lv, i, lv->cols.empty() ? 0 : lv->cols.size() - 1);
        *r = t_rect{0, first.top, last.right, first.bottom};
      }
      return 1;
    }
    case LVM_GETSUBITEMRECT: {
      // In: top holds the sub-item, left the part (LVIR_*).
      if (!r || !lv->valid(i) || r->top < 0) return 0;
      // Both inputs are saved first because the result overwrites them.
      const int32_t sub = r->top, part = r->left;
      size_t col = lv_column_of(lv, sub);
      if (col >= lv->cols.size()) return 0;
      // For sub-item 0 the bounds mean the whole row, not just the first cell.
      if (sub == 0 && part == LVIR_BOUNDS) {
        t_rect last = lv_cell_rect(lv, i, lv->cols.size() - 1);
        t_rect first = lv_cell_rect(lv, i, 0);
        *r = t_rect{0, first.top, last.right, first.bottom};
      } else {
        *r = lv_cell_rect(lv, i, col);
        if (col == 0 && part == LVIR_LABEL && (lv->ex_style & LVS_EX_CHECKBOXES)) r->left += CHECK_BOX_WIDTH;
      }
      return 1;
    }
    default: return 0;
  }
}

// A left click or double click: on the header a column click, on a cell the selection and the
// click and activation notices the extended style asks for.
void lv_mouse(t_window w, t_listview* lv, uint32_t msg, t_lparam lp) {
  take_focus(w);
  t_point p = point_of(lp);
  // Points in the header give -1. Two row heights and 1 below the header give row 2, which may
  // still be past the last row and is checked later.
  intptr_t row = p.y < HEADER_HEIGHT ? -1 : (p.y - HEADER_HEIGHT) / ROW_HEIGHT;
  if (row < 0) {
    for (size_t k = 0; k < lv->cols.size(); ++k) {
      t_rect r = lv_cell_rect(lv, -1, k);
      if (p.x >= r.left && p.x < r.right) {
        t_nm_list_view nm;
        // The notice carries the column's position, not the sub-item it shows.
        nm.sub_item = static_cast<int32_t>(k);
        notify_parent(w, nm.hdr, LVN_COLUMNCLICK);
      }
    }
    return;
  }
  // Stays -1 when the point is to the right of the columns. The edges are half-open, so a point on
  // a border belongs to the right-hand column.
  int32_t sub = -1;
  for (size_t k = 0; k < lv->cols.size(); ++k) {
    t_rect r = lv_cell_rect(lv, row, k);
    if (p.x >= r.left && p.x < r.right) sub = lv->cols[k].sub_item;
  }
  if (!lv->valid(row) || sub < 0) {
    // A click on empty space is reported with item -1 and leaves the selection as it is.
    lv_activate(w, -1, 0, p, msg == WM_LBUTTONDOWN ? NM_CLICK : NM_DBLCLK);
    return;
  }
  auto r32 = static_cast<int32_t>(row);
  // A click on the check box turns the check over and leaves the selection alone.
  if (msg == WM_LBUTTONDOWN && lv_on_check_box(lv, row, p)) {
    lv_toggle_check(w, lv, static_cast<size_t>(row));
    // The notice uses copied values, and is skipped when the state change made the parent destroy
    // the window.
    if (is_window(w)) lv_activate(w, r32, sub, p, NM_CLICK);
    return;
  }
  if (msg == WM_LBUTTONDOWN) {
    // The selection changes before NM_CLICK, so a handler that asks for the selected row gets the
    // clicked one. Activation, where the style asks for it on one click, comes last.
    lv_select_only(w, lv, static_cast<size_t>(row));
    if (!is_window(w)) return;
    lv_activate(w, r32, sub, p, NM_CLICK);
    if (is_window(w) && (lv->ex_style & LVS_EX_ONECLICKACTIVATE)) lv_activate(w, r32, sub, p, LVN_ITEMACTIVATE);
  } else {
    // The selection isn't touched here; the press that starts a double click has already made it.
    lv_activate(w, r32, sub, p, NM_DBLCLK);
    if (is_window(w) && !(lv->ex_style & (LVS_EX_ONECLICKACTIVATE | LVS_EX_TWOCLICKACTIVATE)))
      lv_activate(w, r32, sub, p, LVN_ITEMACTIVATE);
  }
}

// A key: told to the parent first; the arrows move the selection, Return activates it, Space
// turns over the selected row's check box.
void lv_key(t_window w, t_listview* lv, t_wparam wp) {
  t_nm_lv_keydown kd;
  kd.vkey = static_cast<uint16_t>(wp);
  notify_parent(w, kd.hdr, LVN_KEYDOWN);
  if (!is_window(w)) return;
  // Asked after the key notice, since the parent may have moved the selection in it. Gives the
  // first selected row, or -1.
  intptr_t cur = send_message(w, LVM_GETNEXTITEM, static_cast<t_wparam>(-1), LVNI_SELECTED);
  if (wp == VK_DOWN || wp == VK_UP) {
    // With nothing selected both keys lead to row 0. Down on the last row gives an index past the
    // end, which the check below rejects.
    intptr_t next = wp == VK_DOWN ? cur + 1 : std::max<intptr_t>(cur - 1, 0);
    if (lv->valid(next)) lv_select_only(w, lv, static_cast<size_t>(next));
  } else if (wp == VK_SPACE && (lv->ex_style & LVS_EX_CHECKBOXES) && lv->valid(cur)) {
    lv_toggle_check(w, lv, static_cast<size_t>(cur));
  } else if (wp == VK_RETURN) {
    t_nmhdr hdr;
    notify_parent(w, hdr, NM_RETURN);
    // cur is checked again because the NM_RETURN handler may have deleted rows. The notice names
    // sub-item 0 and an empty point, as no mouse was involved.
    if (is_window(w) && lv->valid(cur)) lv_activate(w, static_cast<int32_t>(cur), 0, t_point{}, LVN_ITEMACTIVATE);
  }
}

}  // namespace

t_lresult listview_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp) {
  auto* lv = state_of<t_listview>(w);
  auto i = static_cast<intptr_t>(wp);
  switch (msg) {
    case LVM_INSERTCOLUMN:
    case LVM_DELETECOLUMN:
    case LVM_GETCOLUMN:
    case LVM_SETCOLUMN:
    case LVM_GETCOLUMNWIDTH:
    case LVM_SETCOLUMNWIDTH: return lv_column_message(lv, msg, i, lp);
    case LVM_GETITEMCOUNT:
    case LVM_INSERTITEM:
    case LVM_SETITEM:
    case LVM_SETITEMTEXT:
    case LVM_GETITEMTEXT:
    case LVM_GETITEM:
    case LVM_DELETEITEM:
    case LVM_DELETEALLITEMS: return lv_row_message(w, lv, msg, i, lp);
    case LVM_GETNEXTITEM:
    case LVM_SETITEMSTATE:
    case LVM_GETITEMSTATE:
    case LVM_GETSELECTEDCOUNT: return lv_state_message(w, lv, msg, i, lp);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      uint32_t old = lv->ex_style;
      // The mask in wp limits which bits change, and 0 stands for all of them: old 0x21 with mask
      // 0x20 and value 0 gives 0x01. The previous style is returned.
      uint32_t mask = wp ? static_cast<uint32_t>(wp) : 0xFFFFFFFFu;
      lv->ex_style = (old & ~mask) | (static_cast<uint32_t>(lp) & mask);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return lv->ex_style;
    case LVM_ENSUREVISIBLE:
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT: return lv_geometry_message(lv, msg, i, lp);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: lv_mouse(w, lv, msg, lp); return 0;
    case WM_KEYDOWN: lv_key(w, lv, wp); return 0;
    default: return def_window_proc(w, msg, wp, lp);
  }
}

void user_click_list_check(t_window list_view, int32_t row) {
  if (!is_window(list_view)) return;
  t_rect r;
  // The structure is input as well: left says which part is wanted. The bounds begin at the row's
  // left edge, where the check box lies.
  r.left = LVIR_BOUNDS;
  if (!send_message(list_view, LVM_GETITEMRECT, static_cast<t_wparam>(row), reinterpret_cast<t_lparam>(&r))) return;
  // Half the box's width and half a row in, so the click lands in the strip lv_on_check_box tests.
  // Without LVS_EX_CHECKBOXES the same click selects the row.
  user_click_at(list_view, t_point{r.left + CHECK_BOX_WIDTH / 2, r.top + ROW_HEIGHT / 2});
}

// The column is given as a sub-item, which the list view maps to the column showing it. An unknown
// row or sub-item fails the query and nothing is clicked.
void user_click_list_cell(t_window list_view, int32_t row, int32_t column) {
  if (!is_window(list_view)) return;
  t_rect r;
  r.top = column;
  // Asking for the label moves the left edge of the first column past the check box, so the click
  // selects the row instead of turning the check over.
  r.left = LVIR_LABEL;
  if (!send_message(list_view, LVM_GETSUBITEMRECT, static_cast<t_wparam>(row), reinterpret_cast<t_lparam>(&r))) return;
  user_click_at(list_view, t_point{r.left + 1, r.top + 1});
}

}  // namespace plat
