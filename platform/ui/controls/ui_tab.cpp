// Tab controls.
#include "ui_control_kit.h"

namespace plat {
namespace {

// Keeps a tab control's pages and the index of the current one, and answers the TCM messages from
// them. tab_proc reads and edits this state; user_select_tab plays a person's click through the
// same messages, asking the parent before the change and telling it afterwards, which
// TCM_SETCURSEL alone does not do. The current index is -1 exactly while there are no pages.
struct t_tab : t_control_state {
  struct t_page {
    std::string text;
    t_lparam param = 0;
  };
  std::vector<t_page> pages;
  int32_t cur = -1;
  bool valid(intptr_t i) const { return i >= 0 && static_cast<size_t>(i) < pages.size(); }
};

}  // namespace

t_lresult tab_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp) {
  auto* tc = state_of<t_tab>(w);
  auto i = static_cast<intptr_t>(wp);
  switch (msg) {
    case TCM_GETITEMCOUNT: return static_cast<t_lresult>(tc->pages.size());
    case TCM_INSERTITEM: {
      auto* it = reinterpret_cast<const t_tc_item*>(lp);
      if (!it || i < 0) return -1;
      // An index past the end appends: with two pages, 9 becomes 2.
      size_t at = std::min(static_cast<size_t>(i), tc->pages.size());
      t_tab::t_page page;
      if ((it->mask & TCIF_TEXT) && it->text) page.text = it->text;
      if (it->mask & TCIF_PARAM) page.param = it->param;
      tc->pages.insert(tc->pages.begin() + static_cast<ptrdiff_t>(at), page);
      // The first page becomes current. A page put at or before the current one shifts the index,
      // so the same page stays current: with cur 1, inserting at 0 gives 2, inserting at 2 leaves
      // 1.
      if (tc->cur < 0)
        tc->cur = 0;
      else if (tc->cur >= static_cast<int32_t>(at) && tc->pages.size() > 1)
        ++tc->cur;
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
    case TCM_SETCURSEL: {
      if (!tc->valid(i)) return -1;
      int32_t old = tc->cur;
      tc->cur = static_cast<int32_t>(i);
      return old;
    }
    default: return def_window_proc(w, msg, wp, lp);
  }
}

void user_select_tab(t_window tab, int32_t index) {
  if (!is_window(tab) || !is_window_enabled(tab)) return;
  take_focus(tab);
  t_nmhdr hdr;
  if (notify_parent(tab, hdr, TCN_SELCHANGING) != 0) return;  // the parent refused
  // The count is read after the parent's handler has run, so pages it added or removed are taken
  // into account.
  if (index < 0 || index >= send_message(tab, TCM_GETITEMCOUNT, 0, 0)) return;
  send_message(tab, TCM_SETCURSEL, static_cast<t_wparam>(index), 0);
  t_nmhdr hdr2;
  notify_parent(tab, hdr2, TCN_SELCHANGE);
}

}  // namespace plat
