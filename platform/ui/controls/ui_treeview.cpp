// Tree views: items under items, expansion and the selected item.
#include <algorithm>
#include <set>

#include "ui_control_kit.h"

// Stores a tree view's items as records that own their children, and answers the TVM messages by
// walking them. An item's handle is the address of its record, so treeview_proc looks a handle up
// in the set of live records before it follows it. Insertion and deletion must therefore change
// the tree and that set together. Selection by message or by user_select_tree_item goes through
// tv_select, which notifies the parent.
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
  // Holds the items of all levels but not the root, so its size is the answer to TVM_GETCOUNT.
  std::set<t_tree_item> live;
  t_tree_item selected = nullptr;

  // Compares only the pointer's value, so a handle whose record is already freed can be asked
  // about, such as one held in a queued desktop action.
  bool valid(t_tree_item i) const { return i && live.count(i) != 0; }
  // A root item's parent is stored as null, which TVGN_PARENT returns as it is; sibling lookups
  // need the real owner, the hidden root.
  t_tree_item_rec* parent_rec(t_tree_item i) { return i->parent ? i->parent : &root; }
  // Takes an item and everything below it out of the live set without freeing anything. It must
  // run while the records still exist, since it walks their children.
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

// Moves the selected mark from the old item to the new one and notifies the parent last, so its
// handler already sees the new selection. A null item clears the selection; choosing the selected
// item again sends nothing.
void tv_select(t_window w, t_treeview* tv, t_tree_item item) {
  if (tv->selected == item) return;
  t_nm_tree_view nm;
  nm.old_item.item = tv->selected;
  nm.new_item.item = item;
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

}  // namespace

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
      // The selected bit is dropped, so that a new item is not marked while tv->selected points
      // elsewhere.
      if (ins->item.mask & TVIF_STATE) rec->state = ins->item.state & ins->item.state_mask & ~TVIS_SELECTED;
      rec->parent = parent == &tv->root ? nullptr : parent;
      // The end is the default, kept also when the item to insert after is null or not among this
      // parent's children. With children A, B, C, inserting after B (k = 1) gives position 2.
      size_t at = parent->children.size();
      if (ins->after == TVI_FIRST) {
        at = 0;
      } else if (ins->after != TVI_LAST && ins->after) {
        for (size_t k = 0; k < parent->children.size(); ++k)
          if (parent->children[k].get() == ins->after) at = k + 1;
      }
      // Taken before the move, which leaves rec null. The handle stays good when the vector grows,
      // because only the owning pointers move, not the records.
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
      // The order matters: forget and parent_rec both read the record, and the erase then frees it
      // with its whole subtree.
      tv->forget(item);
      auto& sib = tv->parent_rec(item)->children;
      sib.erase(sib.begin() + static_cast<ptrdiff_t>(tv->index_in_parent(item)));
      if (was_selected) tv_select(w, tv, nullptr);
      return 1;
    }
    case TVM_GETCOUNT: return static_cast<t_lresult>(tv->live.size());
    case TVM_GETNEXTITEM: {
      auto item = reinterpret_cast<t_tree_item>(lp);
      // These two need no item, so they are answered before the handle is checked.
      switch (wp) {
        case TVGN_ROOT: return tv->root.children.empty() ? 0 : reinterpret_cast<t_lresult>(tv->root.children[0].get());
        case TVGN_CARET: return reinterpret_cast<t_lresult>(tv->selected);
        default: break;
      }
      if (!tv->valid(item)) return 0;
      if (wp == TVGN_CHILD) return item->children.empty() ? 0 : reinterpret_cast<t_lresult>(item->children[0].get());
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
      // Bits outside state_mask keep their value, and the selected bit cannot be turned on here.
      if (it->mask & TVIF_STATE)
        it->item->state = (it->item->state & ~it->state_mask) | (it->state & it->state_mask & ~TVIS_SELECTED);
      return 1;
    }
    case TVM_EXPAND: {
      auto item = reinterpret_cast<t_tree_item>(lp);
      if (!tv->valid(item)) return 0;
      // Other values of wp change nothing, yet still return 1.
      if (wp == TVE_EXPAND)
        item->state |= TVIS_EXPANDED;
      else if (wp == TVE_COLLAPSE)
        item->state &= ~TVIS_EXPANDED;
      else if (wp == TVE_TOGGLE)
        item->state ^= TVIS_EXPANDED;
      return 1;
    }
    case WM_LBUTTONDOWN: take_focus(w); return 0;
    default: return def_window_proc(w, msg, wp, lp);
  }
}

void user_select_tree_item(t_window tree, t_tree_item item) {
  if (!is_window(tree) || !is_window_enabled(tree)) return;
  take_focus(tree);
  // The handle is not checked here: TVM_SELECTITEM refuses one that is not live, though the focus
  // has moved by then.
  send_message(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<t_lparam>(item));
}

}  // namespace plat
