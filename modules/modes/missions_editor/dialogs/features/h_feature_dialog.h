// The part the road, ground-work and zone point dialogs share: one point of a polyline edited
// at a time, and the buttons that build the polyline (store the point, start a new feature,
// append a point after the last, insert one after the current, copy the settings to every
// point, delete the point, delete the whole feature). A dialog class gives the kind's lists
// and removals and its own function that stores the controls into a point.
#pragma once

#include <cstdint>

#include "editors/h_editor_dialog.h"
#include "missions_editor/dialogs/features/feature_points.h"
#include "missions_editor/dialogs/map_dialogs.h"
#include "missions_editor/editor_settings.h"
#include "missions_editor/map_objects.h"
#include "ui_window.h"

// Buttons the three dialogs share (append and insert differ by kind).
enum : uint32_t {
  FEATURE_ID_NEW = 1095,
  FEATURE_ID_COPY = 1152,
  FEATURE_ID_DELETE_FEATURE = 1161,
};

template <class P>
struct t_feature_kind {
  t_counted_list<t_point_record<P>> t_map_objects::*list;  // in whole_map
  t_point_record<P>* t_missions_editor_state::*feature;    // the current feature
  P* t_missions_editor_state::*point;                      // its current point
  P* (*remove_point)(t_missions_editor_state&, t_point_record<P>*, P*);
  t_point_record<P>* (*remove_feature)(t_missions_editor_state&, t_point_record<P>*, bool);
  int32_t selected;  // selected_kind of a point of this kind
  uint32_t append_id;
  uint32_t insert_id;
};

template <class P>
class h_feature_dialog : public h_editor_dialog {
 public:
  using t_store = void (*)(const h_feature_dialog& dialog, P& point);

 protected:
  h_feature_dialog(const t_dialog_handler* table, size_t count, const t_feature_kind<P>& kind, t_store store, float x,
                   float z)
      : h_editor_dialog(table, count), m_kind(kind), m_store(store), m_x(x), m_z(z) {}

  // The running editor's state, and this kind's list, current feature and current point in it.
  static t_missions_editor_state& State() { return missions_editor->State(); }
  t_counted_list<t_point_record<P>>& List() const { return State().whole_map.*m_kind.list; }
  t_point_record<P>*& Feature() const { return State().*m_kind.feature; }
  P*& Point() const { return State().*m_kind.point; }

  // The buttons and position of opening: with a current point its position, the new-feature
  // button hidden and the insert button hidden after the last point; without one the dialog's
  // position and only the new-feature button to store with.
  void OpenFeature() const {
    P* point = Point();
    t_point_record<P>* feature = Feature();
    if (point) {
      ShowItem(FEATURE_ID_NEW, false);
      ShowPosition(point->PosX, point->PosZ);
      if (!feature || feature->count < 2 || !point->next) ShowItem(m_kind.insert_id, false);
      return;
    }
    const uint32_t storing[] = {m_kind.append_id, m_kind.insert_id, EDITOR_ID_OK,
                                EDITOR_ID_DELETE, FEATURE_ID_COPY,  FEATURE_ID_DELETE_FEATURE};
    for (uint32_t id : storing) ShowItem(id, false);
    ShowPosition(m_x, m_z);
  }

  static int32_t OnOk(h_dialog* d, plat::t_window, plat::t_wparam wparam, plat::t_lparam) {
    if (!Clicked(wparam)) return 0;
    auto* f = static_cast<h_feature_dialog*>(d);
    if (P* point = f->Point()) {
      f->ReadPosition(point->PosX, point->PosZ);
      f->StoreInto(point);
    }
    f->Close();
    return 1;
  }

  static int32_t OnNew(h_dialog* d, plat::t_window, plat::t_wparam wparam, plat::t_lparam) {
    if (!Clicked(wparam)) return 0;
    auto* f = static_cast<h_feature_dialog*>(d);
    float x = 0.0f, z = 0.0f;
    f->ReadPosition(x, z);
    t_point_record<P>* feature = feature_start(f->List(), x, z);
    f->Feature() = feature;
    State().selected_kind = f->m_kind.selected;
    f->StoreInto(feature->first);
    f->Close();
    return 1;
  }

  static int32_t OnAppend(h_dialog* d, plat::t_window, plat::t_wparam wparam, plat::t_lparam) {
    if (!Clicked(wparam)) return 0;
    auto* f = static_cast<h_feature_dialog*>(d);
    if (t_point_record<P>* feature = f->Feature())
      f->StoreInto(feature_append(*feature, State().view_settings.map_grid));
    f->Close();
    return 1;
  }

  static int32_t OnInsert(h_dialog* d, plat::t_window, plat::t_wparam wparam, plat::t_lparam) {
    if (!Clicked(wparam)) return 0;
    auto* f = static_cast<h_feature_dialog*>(d);
    if (t_point_record<P>* feature = f->Feature()) f->StoreInto(feature_insert(*feature, f->Point()));
    f->Close();
    return 1;
  }

  static int32_t OnCopy(h_dialog* d, plat::t_window, plat::t_wparam wparam, plat::t_lparam) {
    if (!Clicked(wparam)) return 0;
    auto* f = static_cast<h_feature_dialog*>(d);
    t_point_record<P>* feature = f->Feature();
    if (!f->Point() || !feature) return 1;
    for (P* point = feature->first; point; point = point->next) f->m_store(*f, *point);
    return 1;
  }

  static int32_t OnDeletePoint(h_dialog* d, plat::t_window, plat::t_wparam wparam, plat::t_lparam) {
    if (!Clicked(wparam)) return 0;
    auto* f = static_cast<h_feature_dialog*>(d);
    t_point_record<P>* feature = f->Feature();
    if (feature && f->Point()) {
      f->m_kind.remove_point(State(), feature, f->Point());
      if (feature->count == 0) f->m_kind.remove_feature(State(), feature, true);
    }
    State().selected_kind = SK_NONE;
    f->Close();
    return 1;
  }

  static int32_t OnDeleteFeature(h_dialog* d, plat::t_window, plat::t_wparam wparam, plat::t_lparam) {
    if (!Clicked(wparam)) return 0;
    auto* f = static_cast<h_feature_dialog*>(d);
    if (t_point_record<P>* feature = f->Feature()) f->Feature() = f->m_kind.remove_feature(State(), feature, true);
    f->Close();
    return 1;
  }

 private:
  // Makes the point current, selects its position and stores the dialog into it.
  void StoreInto(P* point) {
    if (!point) return;
    Point() = point;
    State().selected_x = point->PosX;
    State().selected_z = point->PosZ;
    m_store(*this, *point);
  }

  t_feature_kind<P> m_kind;
  t_store m_store;
  float m_x;
  float m_z;
};
