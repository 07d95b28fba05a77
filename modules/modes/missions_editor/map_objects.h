// The map-object model of the missions editor: the records placed on a mission's map, kept in
// counted singly linked lists, ten of them in a set; their removals and freeing from the two sets
// of an editor's state (missions_editor_state.h: whole_map, the mission, and selection, copies of
// what is selected); the name tables of the numeric kinds; the flora classification; and the file
// picker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "editors/editor_tools.h"
#include "missions_editor/ai/ai_script_model.h"
#include "t_map_records.h"
#include "t_sound_pattern.h"
#include "ui_types.h"

class h_objman;
struct t_missions_editor_state;

// The memory of the lists' records and features: the process's pool of small blocks, which keeps
// a freed block for the next one of its size, so that a mission loaded after a clear takes its ten
// thousand records from what the clear gave back, packed side by side.
void* map_record_alloc(size_t bytes);
void map_record_free(void* p, size_t bytes) noexcept;

// A record in a list: the exchanged layout (whose link word stays 0) and the list's own link.
template <class R>
struct t_node : R {
  t_node* next = nullptr;
  static void* operator new(size_t bytes) { return map_record_alloc(bytes); }
  static void operator delete(void* p, size_t bytes) noexcept { map_record_free(p, bytes); }
};

using t_label_node = t_node<t_map_label>;
using t_building_node = t_node<t_map_building>;
using t_technic_node = t_node<t_map_technic>;
using t_mapobject_node = t_node<t_map_object>;
using t_ai_object_node = t_node<t_ai_object>;
using t_sound_node = t_node<t_sound_pattern>;
using t_road_point_node = t_node<t_road_point>;
using t_trench_point_node = t_node<t_trench_point>;
using t_zone_point_node = t_node<t_zone_point>;

// A count and the first record; the count always equals the records reachable from the first.
template <class T>
struct t_counted_list {
  uint32_t count = 0;
  T* first = nullptr;
};

// A road, ground work or zone: its points (at least one while it is in a list).
template <class P>
struct t_point_record {
  uint32_t count = 0;
  P* first = nullptr;
  t_point_record* next = nullptr;
  static void* operator new(size_t bytes) { return map_record_alloc(bytes); }
  static void operator delete(void* p, size_t bytes) noexcept { map_record_free(p, bytes); }
};
using t_road = t_point_record<t_road_point_node>;
using t_trench = t_point_record<t_trench_point_node>;
using t_zone = t_point_record<t_zone_point_node>;

struct t_map_objects {
  t_counted_list<t_label_node> labels;
  t_counted_list<t_building_node> buildings;
  t_counted_list<t_technic_node> technics;
  t_counted_list<t_mapobject_node> mapobjects;
  t_counted_list<t_ai_object_node> ai_objects;
  t_counted_list<t_road> roads;
  t_counted_list<t_trench> trenches;
  t_counted_list<t_zone> zones;
  t_counted_list<t_sound_node> sounds;
  t_counted_list<t_ai_order> orders;  // whole_map only
};

// The ranges of a map object's Type: trees from 0, bushes from FIRST_BUSH_TYPE, the mesh objects
// of mapobject_catalogue from FIRST_MESH_TYPE (catalogue entry Type - FIRST_MESH_TYPE). The values
// are those the mission's files and caches hold.
enum : int32_t {
  FIRST_BUSH_TYPE = 28,
  FIRST_MESH_TYPE = 43,
};

// Kinds of selected_kind.
enum : int32_t {
  SK_NONE = 0,
  SK_LABEL = 1,
  SK_BUILDING = 2,
  SK_TECHNIC = 3,
  SK_MAP_OBJECT = 4,
  SK_MAP_OBJECT_START = 5,  // the start handle of a map object's line
  SK_MAP_OBJECT_END = 6,    // its end handle
  SK_AI_OBJECT = 7,
  SK_ROAD_POINT = 8,
  SK_TRENCH_POINT = 9,
  SK_ZONE_POINT = 10,
  SK_SOUND = 11,
  SK_ORDER = 12,
};

// Single removals. Each unlinks and frees the record and answers the record that preceded it,
// or the new first record when it was the first (null once the list is empty). A record that is
// not in the list changes nothing (the answer is then the list's first record). "whole" picks
// whole_map, else selection. A removal clears every current-record pointer that named what it
// freed.
t_label_node* remove_label(t_missions_editor_state& state, t_label_node* record, bool whole);
t_building_node* remove_building(t_missions_editor_state& state, t_building_node* record, bool whole);
t_technic_node* remove_technic(t_missions_editor_state& state, t_technic_node* record, bool whole);
t_mapobject_node* remove_map_object(t_missions_editor_state& state, t_mapobject_node* record, bool whole);
t_ai_object_node* remove_ai_object(t_missions_editor_state& state, t_ai_object_node* record, bool whole);
t_sound_node* remove_sound(t_missions_editor_state& state, t_sound_node* record, bool whole);
t_road* remove_road(t_missions_editor_state& state, t_road* record, bool whole);
t_trench* remove_trench(t_missions_editor_state& state, t_trench* record, bool whole);
t_zone* remove_zone(t_missions_editor_state& state, t_zone* record, bool whole);
t_road_point_node* road_remove_point(t_missions_editor_state& state, t_road* record, t_road_point_node* point);
t_trench_point_node* trench_remove_point(t_missions_editor_state& state, t_trench* record, t_trench_point_node* point);
t_zone_point_node* zone_remove_point(t_missions_editor_state& state, t_zone* record, t_zone_point_node* point);
// Removes an order of whole_map and marks the AI script changed (2).
t_ai_order* remove_ai_order(t_missions_editor_state& state, t_ai_order* order);

// Freeing the lists of whole_map; with_catalogue also frees the list's catalogue.
void free_labels(t_missions_editor_state& state);
void free_technics(t_missions_editor_state& state);
void free_ai_objects(t_missions_editor_state& state);
void free_roads(t_missions_editor_state& state);
void free_trenches(t_missions_editor_state& state);
void free_zones(t_missions_editor_state& state);
void free_ai_orders(t_missions_editor_state& state);
void free_buildings(t_missions_editor_state& state, bool with_catalogue);
void free_map_objects(t_missions_editor_state& state, bool with_catalogue);
void free_sounds(t_missions_editor_state& state, bool with_catalogue);

// Adding: the record (filled, its link null) goes after the last record of the list.
template <class T>
T* append_record(t_counted_list<T>& list, T* record) {
  record->next = nullptr;
  T** at = &list.first;
  while (*at) at = &(*at)->next;
  *at = record;
  ++list.count;
  return record;
}

// Appends records in a row to a list: its end is found once, so a load of many records does not
// walk the list for each.
template <class T>
class t_list_appender {
 public:
  explicit t_list_appender(t_counted_list<T>& list) : m_list(list), m_at(&list.first) {
    while (*m_at) m_at = &(*m_at)->next;
  }
  T* append(T* record) {
    record->next = nullptr;
    *m_at = record;
    m_at = &record->next;
    ++m_list.count;
    return record;
  }

 private:
  t_counted_list<T>& m_list;
  T** m_at;
};

// Which flora object of the mission world receives the map object when the mission is saved,
// for a map of half size h: 0 the main flora, 2 the second flora, 1 the bushes, 3 mesh objects.
int32_t classify_map_object(const t_map_object* record, float h);

// Appends the entries of the named flora object of the mission world to whole_map's map objects
// (the words at 48 and 52 exchanged back; bush kinds shifted by FIRST_BUSH_TYPE into the bush types). The
// flora object stays in the world: it holds more than its entries, and the save hands it its
// entries again.
void load_flora_objects(t_missions_editor_state& state, h_objman& world, const char* name, bool bushes);

// The name tables of the numeric kinds. flora_name falls back to "", the others to null.
const char* flora_name(int32_t type);
const char* road_type_name(int32_t type);
const char* ground_work_name(int32_t type);
const char* material_name(int32_t type);

// The text of a fixed field (up to its first NUL or its end), and whether it begins with a prefix.
inline std::string_view field_text(const char* field, size_t size) {
  return std::string_view(field, strnlen(field, size));
}
inline bool field_starts_with(const char* field, size_t size, std::string_view prefix) {
  return field_text(field, size).substr(0, prefix.size()) == prefix;
}

// Copies text into a fixed field, cut to the field's size less one.
void copy_field(char* field, size_t size, std::string_view text);

// Runs the open (open true) or save file picker with the filter (pairs of NUL-ended texts ended
// by a further NUL) and the title over editor_path. On a choice the path becomes the current
// cache name and, with show_in_caption, the window's caption becomes its title part, " - " and
// the path. False when cancelled.
bool pick_file(t_missions_editor_state& state, const char* filter, const char* title, bool show_in_caption, bool open);
// The caption pick_file makes of an old caption and a chosen path.
std::string caption_with_path(const std::string& caption, const std::string& path);
