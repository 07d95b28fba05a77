/*
 * Keeps the counted lists of map records consistent while records are removed, and holds the
 * helpers that load, classify and name what the editor works on. The removals go through one
 * unlink step that mends the chain and the count, then clear the current pointer that named the
 * record, then free it. Roads, trenches and zones free their points first, by the same path.
 * Freeing a whole list is the single removal repeated on the head, so no current pointer outlives
 * its record.
 */
#include "missions_editor/map_objects.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "h_objman.h"
#include "large_buffer.h"
#include "missions_editor/missions_editor_state.h"
#include "ui_dialogs.h"
#include "ui_window.h"

// The size travels with the block both ways: the operator delete of the record types passes it
// back here, so a record must be deleted through the type it was created as.
void* map_record_alloc(size_t bytes) { return plat::small_alloc(bytes); }
void map_record_free(void* p, size_t bytes) noexcept { plat::small_free(p, bytes); }

namespace {

t_map_objects& Set(t_missions_editor_state& state, bool whole) { return whole ? state.whole_map : state.selection; }

// Unlinks the record from the list without freeing it. True when it was there; *before receives
// what the removal answers.
template <class T>
bool Unlink(t_counted_list<T>& list, T* record, T** before) {
  // Walks with a trailing pointer, since the links run one way only. In A, B, C, removing B
  // answers A, while removing A answers B, the new head.
  T* previous = nullptr;
  for (T* at = list.first; at; previous = at, at = at->next) {
    if (at != record) continue;
    if (previous)
      previous->next = at->next;
    else
      list.first = at->next;
    --list.count;
    *before = previous ? previous : list.first;
    return true;
  }
  *before = list.first;
  return false;
}

template <class T>
void Forget(T*& current, const T* gone) {
  if (current == gone) current = nullptr;
}

// Removes and frees one record: the removal every list shares.
template <class T>
T* RemoveRecord(t_counted_list<T>& list, T* record, T*& current) {
  T* before = nullptr;
  // A record that is not in this list is neither freed nor forgotten; it still belongs to
  // whichever list holds it.
  if (!Unlink(list, record, &before)) return before;
  // Compares addresses only, so removing a copy from the selection leaves a current pointer to the
  // mission's own record alone.
  Forget(current, record);
  delete record;
  return before;
}

// The points of a road, ground work or zone, as a counted list of their own.
template <class P>
t_counted_list<P> Points(const t_point_record<P>* record) {
  // The count and head are copies while the nodes are shared, so whoever changes this list must
  // write both back to the record.
  return t_counted_list<P>{record->count, record->first};
}

template <class P>
P* RemovePoint(t_point_record<P>* record, P* point, P*& current_point) {
  if (!record) return nullptr;
  t_counted_list<P> points = Points(record);
  // Only the point goes. Taking the last one leaves the record in its list with count 0 and no
  // first point, so a caller that wants the record gone must remove it as well.
  P* before = RemoveRecord(points, point, current_point);
  record->count = points.count;
  record->first = points.first;
  return before;
}

// Removes a road, ground work or zone with all its points.
template <class P>
t_point_record<P>* RemoveWithPoints(t_counted_list<t_point_record<P>>& list, t_point_record<P>* record,
                                    t_point_record<P>*& current, P*& current_point) {
  t_point_record<P>* before = nullptr;
  // Unlinking comes before the points are freed, so a record that is not in the list keeps its
  // points.
  if (!Unlink(list, record, &before)) return before;
  while (record->first) RemovePoint(record, record->first, current_point);
  Forget(current, record);
  delete record;
  return before;
}

// Each pass removes the head, which the unlink finds at once, so the loop always ends and does not
// rescan the list. The head is passed by value, so the change to list.first does not disturb the
// record being freed.
template <class T>
void FreeAll(t_counted_list<T>& list, T*& current) {
  while (list.first) RemoveRecord(list, list.first, current);
  list.count = 0;
}

// Removes the first road, ground work or zone (with its points) until none is left.
template <class T>
void FreeWithPoints(t_missions_editor_state& state, t_counted_list<T>& list,
                    T* (*remove)(t_missions_editor_state&, T*, bool)) {
  while (list.first) remove(state, list.first, true);
  list.count = 0;
}

// Takes the pointer by reference and nulls it, so that later lookups find an empty catalogue and
// not freed entries.
void FreeCatalogue(t_folder_entry*& catalogue) {
  free_folder_list(catalogue);
  catalogue = nullptr;
}

}  // namespace

// This removal and its siblings below differ only in the list and the current pointer they hand
// on. The same current pointer serves both sets.
t_label_node* remove_label(t_missions_editor_state& state, t_label_node* record, bool whole) {
  return RemoveRecord(Set(state, whole).labels, record, state.current_label);
}
t_building_node* remove_building(t_missions_editor_state& state, t_building_node* record, bool whole) {
  return RemoveRecord(Set(state, whole).buildings, record, state.current_building);
}
t_technic_node* remove_technic(t_missions_editor_state& state, t_technic_node* record, bool whole) {
  return RemoveRecord(Set(state, whole).technics, record, state.current_technic);
}
t_mapobject_node* remove_map_object(t_missions_editor_state& state, t_mapobject_node* record, bool whole) {
  return RemoveRecord(Set(state, whole).mapobjects, record, state.current_map_object);
}
t_ai_object_node* remove_ai_object(t_missions_editor_state& state, t_ai_object_node* record, bool whole) {
  return RemoveRecord(Set(state, whole).ai_objects, record, state.current_ai_object);
}
t_sound_node* remove_sound(t_missions_editor_state& state, t_sound_node* record, bool whole) {
  return RemoveRecord(Set(state, whole).sounds, record, state.current_sound);
}
t_road* remove_road(t_missions_editor_state& state, t_road* record, bool whole) {
  return RemoveWithPoints(Set(state, whole).roads, record, state.current_road, state.current_road_point);
}
t_trench* remove_trench(t_missions_editor_state& state, t_trench* record, bool whole) {
  return RemoveWithPoints(Set(state, whole).trenches, record, state.current_trench, state.current_trench_point);
}
t_zone* remove_zone(t_missions_editor_state& state, t_zone* record, bool whole) {
  return RemoveWithPoints(Set(state, whole).zones, record, state.current_zone, state.current_zone_point);
}
t_road_point_node* road_remove_point(t_missions_editor_state& state, t_road* record, t_road_point_node* point) {
  return RemovePoint(record, point, state.current_road_point);
}
t_trench_point_node* trench_remove_point(t_missions_editor_state& state, t_trench* record, t_trench_point_node* point) {
  return RemovePoint(record, point, state.current_trench_point);
}
t_zone_point_node* zone_remove_point(t_missions_editor_state& state, t_zone* record, t_zone_point_node* point) {
  return RemovePoint(record, point, state.current_zone_point);
}

// Orders live in whole_map alone, hence no choice of set. The script is marked changed even when
// the order was not found.
t_ai_order* remove_ai_order(t_missions_editor_state& state, t_ai_order* order) {
  t_ai_order* before = RemoveRecord(state.whole_map.orders, order, state.current_order);
  state.ai_scripts_changed = 2;
  return before;
}

void free_labels(t_missions_editor_state& state) { FreeAll(state.whole_map.labels, state.current_label); }
void free_technics(t_missions_editor_state& state) { FreeAll(state.whole_map.technics, state.current_technic); }
void free_ai_objects(t_missions_editor_state& state) { FreeAll(state.whole_map.ai_objects, state.current_ai_object); }

// The list given must be the whole_map list that the removal works on. With another list the
// removal would find nothing, the head would stay and the loop would never end.
void free_roads(t_missions_editor_state& state) { FreeWithPoints(state, state.whole_map.roads, remove_road); }
void free_trenches(t_missions_editor_state& state) { FreeWithPoints(state, state.whole_map.trenches, remove_trench); }
void free_zones(t_missions_editor_state& state) { FreeWithPoints(state, state.whole_map.zones, remove_zone); }
// Going through remove_ai_order leaves ai_scripts_changed at 2 when there was at least one order,
// so a caller that wants another value must set it afterwards.
void free_ai_orders(t_missions_editor_state& state) {
  while (state.whole_map.orders.first) remove_ai_order(state, state.whole_map.orders.first);
  state.whole_map.orders.count = 0;
}

// Building records refer to catalogue entries by index, so the catalogue can stay in place while
// only the records are cleared.
void free_buildings(t_missions_editor_state& state, bool with_catalogue) {
  FreeAll(state.whole_map.buildings, state.current_building);
  if (with_catalogue) FreeCatalogue(state.building_catalogue);
}
void free_map_objects(t_missions_editor_state& state, bool with_catalogue) {
  FreeAll(state.whole_map.mapobjects, state.current_map_object);
  if (with_catalogue) FreeCatalogue(state.mapobject_catalogue);
}
void free_sounds(t_missions_editor_state& state, bool with_catalogue) {
  FreeAll(state.whole_map.sounds, state.current_sound);
  if (with_catalogue) FreeCatalogue(state.sound_catalogue);
}

// The type decides first: bushes and mesh objects are sorted without a look at their position.
// Only trees go on to the tests below.
int32_t classify_map_object(const t_map_object* record, float h) {
  if (record->Type >= FIRST_BUSH_TYPE && record->Type < FIRST_MESH_TYPE) return 1;
  if (record->Type >= FIRST_MESH_TYPE) return 3;
  if ((record->Flag & 0xFFFFu) != 0) {
    const bool inside =
        -2.0f * h <= record->PosX && record->PosX <= 2.0f * h && -2.0f * h <= record->PosZ && record->PosZ <= 2.0f * h;
    return inside ? 0 : 2;
  }
  // Without flag bits the whole circle of the object must fit within h of the centre. With h 100,
  // a tree at (60, 80) is 100 away: radius 0 gives 0, radius 1 gives 2.
  const float reach = std::sqrt(record->PosX * record->PosX + record->PosZ * record->PosZ) + record->Radius;
  return reach <= h ? 0 : 2;
}

void copy_field(char* field, size_t size, std::string_view text) {
  if (size == 0) return;
  const size_t n = std::min(text.size(), size - 1);
  // Text that is too long is cut: "abcdef" in a field of 4 becomes "abc" and a NUL. The rest of
  // the field is zeroed, so no bytes of an older, longer text remain.
  if (n) std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, size - n);
}

std::string caption_with_path(const std::string& caption, const std::string& path) {
  std::string title = caption;
  const size_t dash = caption.find('-');
  // Drops the dash and the one character before it, normally a space: "Editor - old" has its dash
  // at 7 and keeps the first 6 characters, "Editor". A dash at 0 leaves an empty title.
  if (dash != std::string::npos) title = caption.substr(0, dash == 0 ? 0 : dash - 1);
  return title + " - " + path;
}

bool pick_file(t_missions_editor_state& state, const char* filter, const char* title, bool show_in_caption, bool open) {
  plat::t_open_file_name& ofn = editor_file_dialog;
  ofn.owner = state.editor_window;
  // The dialog record is shared between calls, so a null filter must not inherit the previous one.
  ofn.filter.clear();
  // The filter block runs to its double NUL.
  if (filter) {
    const char* p = filter;
    while (*p) p += std::strlen(p) + 1;
    // The loop stops on the closing NUL, and p + 1 takes it in. An assignment from the plain
    // pointer would stop at the first NUL and lose the pairs after it.
    ofn.filter.assign(filter, p + 1);
  }
  ofn.file = state.editor_path;
  ofn.file_max = 260;
  ofn.title = title ? title : "";
  const bool chosen = open ? plat::get_open_file_name(ofn) : plat::get_save_file_name(ofn);
  // Cancelling leaves editor_path, the cache name and the caption as they were.
  if (!chosen) return false;
  state.editor_path = ofn.file;
  state.current_cache_name = ofn.file;
  if (show_in_caption && state.editor_window)
    plat::set_window_text(state.editor_window, caption_with_path(plat::get_window_text(state.editor_window), ofn.file));
  return true;
}

void load_flora_objects(t_missions_editor_state& state, h_objman& world, const char* name, bool bushes) {
  h_object* object = nullptr;
  // A missing object, a failed message or an empty answer returns quietly, with the list
  // unchanged.
  if (world.FindObject(name, &object) != 0 || !object) return;
  t_msg_flora msg;
  if (object->Message(MSG_GET_EDIT, &msg) != 0 || !msg.first) return;
  t_list_appender mapobjects(state.whole_map.mapobjects);
  for (uintptr_t i = 0; i < msg.count; ++i) {
    auto* record = new t_mapobject_node();
    // Copies the base part only, so the node's own next pointer is not touched; append sets it.
    static_cast<t_map_object&>(*record) = msg.first[i];
    record->link = 0;
    std::swap(record->AngleX, record->AngleY);
    // Bush kinds count from 0 in the flora object: 3 becomes 31, which flora_name gives as "reed
    // mace".
    if (bushes) record->Type += FIRST_BUSH_TYPE;
    mapobjects.append(record);
  }
}
