/*
 * Turns a mission's program cache back into the editor's records. The mission world is emptied and
 * loaded from the cache; then each loader asks named objects for their edit data with MSG_GET_EDIT
 * and appends copies to a list in whole_map. Those lists, held in the editor state, are what the
 * loaders share: the AI loader checks its links against the technics list, so technics have to be
 * loaded first. The catalogues in the same state turn stored names into catalogue numbers and
 * sizes. A loader here whose object is missing or refuses to answer leaves its list as it was, and
 * the load goes on.
 */
#include "missions_editor/files/mission_cache.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "editors/editor_tools.h"
#include "h_objman.h"
#include "missions_editor/ai/ai_lists.h"
#include "missions_editor/ai/ai_script_file.h"
#include "missions_editor/editor_startup.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "settings.h"
#include "t_sound_pattern.h"
#include "t_unit_records.h"
#include "ui_dialogs.h"

namespace {

// Sends MSG_GET_EDIT to the named object of the mission world; false when it is missing or
// refuses.
bool GetEdit(h_objman& world, const char* name, t_msg* msg) {
  h_object* object = nullptr;
  // The world's calls answer 0 for success, so a non-zero result is the failure, both here and for
  // Message below.
  if (world.FindObject(name, &object) != 0 || !object) return false;
  return object->Message(MSG_GET_EDIT, msg) == 0;
}

// A catalogue looked up by name many times in one load: its entries indexed once, the first entry
// of a name kept, as a search of the list in order finds it. The mesh objects' index is keyed by
// mesh name: the file "s<mesh>.x" under "<mesh>", so that a record's mesh name is looked up as it
// stands, without building its file name.
class t_load_catalogue_index {
 public:
  static t_load_catalogue_index files(const t_folder_entry* list) {
    t_load_catalogue_index index;
    // emplace leaves a key that is already there alone, which is what keeps the first entry of a
    // repeated name.
    for (; list; list = list->next) index.m_entries.emplace(field_text(list->name, sizeof list->name), list);
    return index;
  }
  static t_load_catalogue_index meshes(const t_folder_entry* list) {
    t_load_catalogue_index index;
    for (; list; list = list->next) {
      const std::string_view file = field_text(list->name, sizeof list->name);
      // A file of any other shape is left out of the index. "stree.x" has 7 characters, so
      // substr(1, 4) files it under "tree".
      if (file.size() >= 3 && file.starts_with('s') && file.ends_with(".x"))
        index.m_entries.emplace(file.substr(1, file.size() - 3), list);
    }
    return index;
  }
  // The entry of the name in a record's text field, or null.
  const t_folder_entry* find(const char* field, size_t size) const {
    if (m_entries.empty()) return nullptr;
    const auto at = m_entries.find(field_text(field, size));
    return at == m_entries.end() ? nullptr : at->second;
  }

 private:
  // The keys are views and not copies, so the text they were made from has to outlive the index.
  // The loaders keep to this by building an index for one load and dropping it on return.
  std::unordered_map<std::string_view, const t_folder_entry*> m_entries;
};

// Makes a list node out of a record's raw bytes. The bytes land at the start of T, so T has to
// begin with the record's layout and size must not exceed sizeof(T). The link word came along with
// the copied bytes and has no meaning in the editor's list, so it is cleared together with next,
// and the caller then chains the node.
template <class T>
T* NewNode(const void* bytes, size_t size) {
  T* node = new T();
  std::memcpy(static_cast<void*>(node), bytes, size);
  node->link = 0;
  node->next = nullptr;
  return node;
}

void LoadTechnics(t_missions_editor_state& state, h_objman& world) {
  t_strings names;
  world.ListObjects(names, "tech");
  t_list_appender technics(state.whole_map.technics);
  for (const std::string& name : names) {
    t_unit_placement placement;
    if (!GetEdit(world, name.c_str(), &placement)) continue;
    auto* record = new t_technic_node();
    copy_field(record->Name, sizeof record->Name, name);
    record->PosX = placement.x;
    record->Height = placement.y;
    record->PosZ = placement.z;
    // The placement's heading is in radians and the record's angle in degrees: MATH_PI / 2 becomes
    // 90. SaveTechnics converts it back.
    record->Angle = placement.heading * 180.0f / MATH_PI;
    // The category is taken from the record's own name field, so the name has to be copied in
    // before this line.
    record->Type = unit_category(record->Name);
    technics.append(record);
  }
}

void LoadBuildings(t_missions_editor_state& state, h_objman& world) {
  t_msg_data msg(0, 0);
  // The answer holds the number of entries in word[0] and the address of the first one in word[1].
  // An address of 0 means that there is nothing to copy.
  if (!GetEdit(world, "i_buildingseff:buildingseff", &msg) || !msg.word[1]) return;
  const auto* entries = reinterpret_cast<const t_building_entry*>(msg.word[1]);
  const t_load_catalogue_index catalogue = t_load_catalogue_index::files(state.building_catalogue);
  t_list_appender buildings(state.whole_map.buildings);
  for (uintptr_t i = 0; i < msg.word[0]; ++i) {
    const t_building_entry& e = entries[i];
    auto* record = new t_building_node();
    record->building = static_cast<int32_t>(e.building);
    record->PosX = e.PosX;
    record->PosZ = e.PosZ;
    record->fOffsetY = e.fOffsetY;
    record->Angle = e.Angle;
    record->Material = e.Material;
    copy_field(record->Name, sizeof record->Name, field_text(e.Name, sizeof e.Name));
    const t_folder_entry* entry = catalogue.find(e.Name, sizeof e.Name);
    // The number stored in the cache gives way to the one that this catalogue has for the name. A
    // name the catalogue lacks gets building 0 and borrows the size of the first catalogue entry,
    // while the record keeps its own name for the next save.
    if (!entry) {
      record->building = 0;
      entry = state.building_catalogue;
    } else {
      record->building = static_cast<int32_t>(entry->index);
    }
    // entry is null here only when the catalogue is empty; the sizes then keep the values the new
    // node started with.
    if (entry) {
      record->SizeX = entry->half_width;
      record->SizeZ = entry->half_depth;
    }
    buildings.append(record);
  }
}

// Points arrive packed, each road's points in a row, each point naming its road's point count.
// A count of 0 (or one running past the array) takes what is left of one point at least, so
// that the loop always ends.
template <class R, class P>
void LoadPointRecords(h_objman& world, const char* name, t_counted_list<R>& list) {
  t_msg_data msg(0, 0);
  if (!GetEdit(world, name, &msg) || !msg.word[1]) return;
  const auto* points = reinterpret_cast<const P*>(msg.word[1]);
  const uintptr_t total = msg.word[0];
  t_list_appender records(list);
  for (uintptr_t at = 0; at < total;) {
    // The loop condition leaves at least one point, so the bounds of the clamp are in order. With
    // 5 points in all, a count of 3 at position 0 takes 3; a count of 4 at position 3 is cut to
    // the 2 that are left, and a count of 0 is raised to 1.
    const uintptr_t take = std::clamp<uintptr_t>(points[at].point_count, 1, total - at);
    auto* record = new R();
    // tail is the address of the pointer to fill next: first the record's own first, then the next
    // of the node just added. The points keep their order and the first one needs no case of its
    // own.
    decltype(record->first)* tail = &record->first;
    for (uintptr_t k = 0; k < take; ++k) {
      *tail = NewNode<std::remove_pointer_t<decltype(record->first)>>(&points[at + k], sizeof(P));
      tail = &(*tail)->next;
      // Counts the nodes really linked, so a point_count that had to be clamped does not reach the
      // record. SavePoints writes this count back into the points.
      ++record->count;
    }
    at += take;
    records.append(record);
  }
}

// Needs whole_map.technics to be filled already, because a LinkName is checked against it. Apart
// from making records, it has the AI script parsed and collects the texts of broken links in
// failures for the caller to show.
void LoadAiObjects(h_missionseditor* editor, h_objman& world, std::vector<std::string>& failures) {
  t_missions_editor_state& state = editor->State();
  t_strings names;
  world.ListObjects(names, "ai");
  bool script_read = false;
  // The technics' names, gathered when the first link is checked.
  std::unordered_set<std::string_view> technic_names;
  bool technics_named = false;
  t_list_appender ai_objects(state.whole_map.ai_objects);
  for (const std::string& name : names) {
    t_msg_ai_object msg;
    if (!GetEdit(world, name.c_str(), &msg)) continue;
    // These objects get no record, and neither their script nor their link is looked at.
    if (name.starts_with("i_tactic")) continue;
    const t_ai_object& got = msg.object;
    const std::string_view script = field_text(got.Script, sizeof got.Script);
    // Only the first script name that is not empty is parsed. The flag is set before the call, so
    // later objects do not start another parse.
    if (!script_read && !script.empty()) {
      script_read = true;
      parse_ai_script(state, std::string(script));
    }
    // A missing commander is only logged; the object still gets its record.
    if (name.starts_with("i_aiexecutor") && field_text(got.Boss, sizeof got.Boss).empty())
      editor->Log(name + " has no commander defined!");
    const std::string_view link = field_text(got.LinkName, sizeof got.LinkName);
    if (!link.empty()) {
      if (!technics_named) {
        technics_named = true;
        technic_names.reserve(state.whole_map.technics.count);
        // The set holds views of the nodes' name fields. That works because no technic is added or
        // removed while this loop runs, and it spares a walk through the whole list for each link.
        for (const t_technic_node* t = state.whole_map.technics.first; t; t = t->next)
          technic_names.insert(field_text(t->Name, sizeof t->Name));
      }
      // An object linked to an unknown technic gets no record, but nothing here takes the object
      // itself out of the mission world.
      if (!technic_names.contains(link)) {
        failures.push_back("Error! Unable to find '" + std::string(link) + "' that's used by '" + name +
                           "'\nRun internal editor to delete this executor!");
        continue;
      }
    }
    auto* record = NewNode<t_ai_object_node>(&got, sizeof got);
    // The field is cleared first so that no tail of the copied name can remain. The object's name
    // in the world replaces it, because SaveAiObjects finds the object by this field.
    std::memset(record->Name, 0, sizeof record->Name);
    copy_field(record->Name, sizeof record->Name, name);
    ai_objects.append(record);
  }
}

// Moves the mesh objects out of the world: once their records are copied, the effect itself is
// removed, and SaveMapObjects creates it again when there are mesh records to hand over.
void LoadMapObjects(t_missions_editor_state& state, h_objman& world) {
  h_object* object = nullptr;
  if (world.FindObject("i_objeff:objeff", &object) != 0 || !object) return;
  t_msg_objeff msg;
  // An effect that refuses to answer keeps its objects: it stays in the world.
  if (object->Message(MSG_GET_EDIT, &msg) != 0) return;
  // An effect that answers without any objects skips the copying but is still removed below.
  if (msg.first) {
    const t_load_catalogue_index meshes = t_load_catalogue_index::meshes(state.mapobject_catalogue);
    // Every record's name field takes the common name: laid out once.
    char common_name[sizeof(t_map_object::Texture)];
    copy_field(common_name, sizeof common_name, msg.common_name);
    t_list_appender mapobjects(state.whole_map.mapobjects);
    for (uintptr_t i = 0; i < msg.count; ++i) {
      const t_map_object& got = msg.first[i];
      auto* record = NewNode<t_mapobject_node>(&got, sizeof got);
      // The record holds the two angles the other way round from the world. Exchanged() swaps them
      // again on saving, so both places have to change together.
      std::swap(record->AngleX, record->AngleY);
      const t_folder_entry* entry = meshes.find(got.Texture, sizeof got.Texture);
      // In the world's data the Texture field holds the mesh name. A mesh with catalogue index 5
      // gets type FIRST_MESH_TYPE + 5, which MeshEntry turns back into the entry on saving; a mesh
      // the catalogue lacks gets 0.
      record->Type = entry ? static_cast<int32_t>(entry->index) + FIRST_MESH_TYPE : 0;
      std::memcpy(record->Texture, common_name, sizeof record->Texture);
      mapobjects.append(record);
    }
  }
  // Comes last, so that the records the object handed out are copied while it still exists.
  world.RemoveObject(object, nullptr);
}

void LoadLabels(t_missions_editor_state& state, h_objman& world) {
  t_msg_mapeff msg;
  if (!GetEdit(world, "i_mapeff:mapeff", &msg) || !msg.first) return;
  t_list_appender labels(state.whole_map.labels);
  for (uintptr_t i = 0; i < msg.count; ++i) labels.append(NewNode<t_label_node>(&msg.first[i], sizeof(t_map_label)));
}

void LoadSounds(t_missions_editor_state& state, h_objman& world) {
  t_msg_data msg(0, 0);
  if (!GetEdit(world, "i_audioman:audioman", &msg) || !msg.word[1]) return;
  const auto* patterns = reinterpret_cast<const t_sound_pattern*>(msg.word[1]);
  t_list_appender sounds(state.whole_map.sounds);
  for (uintptr_t i = 0; i < msg.word[0]; ++i) {
    auto* record = new t_sound_node();
    // Assigns only the pattern part of the node, so that what the node adds to it, such as its
    // place in the list, keeps its initial value.
    static_cast<t_sound_pattern&>(*record) = patterns[i];
    record->reserved = 0;
    sounds.append(record);
  }
}

}  // namespace

void store_last_cache(t_missions_editor_state& state, const std::string& path) {
  if (!plat::settings_set_string(MISSIONS_EDITOR_KEY, LAST_CACHE_SETTING, path))
    plat::message_box(state.editor_window, "Could not set value of the registry key.", "Registry", plat::MB_ICONERROR);
}

bool load_mission_cache(h_missionseditor* editor, bool path_given, bool merge) {
  t_missions_editor_state& state = editor->State();
  if (!path_given) {
    state.editor_path = "mission.ca";
    // A cancelled picker returns before the world, whole_map or the selection is touched; only
    // editor_path has changed by then.
    if (!pick_file(state, MISSION_CACHE_FILTER, "Loading program from cache...", true, true)) return false;
  }
  state.current_cache_name = state.editor_path;
  h_objman& world = editor->MissionWorld();
  // The old mission's objects go in a merge too: merge spares the records in whole_map, not the
  // objects in the world.
  world.Broadcast(MSG_DELETE, nullptr, nullptr);
  world.RemoveEmptyGroups();
  if (!merge) clear_whole_map(state, false);
  clear_selection(state);

  bool loaded = world.LoadCache(state.editor_path, nullptr, false, nullptr) == 0;
  if (!loaded) {
    std::string text = "Unable to load cache file";
    if (!state.current_cache_name.empty()) text += " - " + state.current_cache_name;
    plat::message_box(state.editor_window, text, "Loading Error", plat::MB_ICONERROR);
    // After a failed load there is no current cache. The cleared path is also what
    // store_last_cache stores below, since that call runs for both outcomes.
    state.editor_path.clear();
    state.current_cache_name.clear();
  } else {
    // Technics come first because LoadAiObjects looks its links up among them.
    LoadTechnics(state, world);
    LoadBuildings(state, world);
    load_flora_objects(state, world, "i_floraeff:main", false);
    load_flora_objects(state, world, "i_floraeff:second", false);
    load_flora_objects(state, world, "i_floraeff:bushes", true);
    LoadPointRecords<t_road, t_road_point>(world, "i_roadgen:roadgen", state.whole_map.roads);
    std::vector<std::string> failures;
    LoadAiObjects(editor, world, failures);
    // Of the loaders here, only LoadAiObjects collects failures, so they can be shown as soon as
    // it is done.
    editor->ReportFailures(failures);
    sync_ai_scripts(state);
    LoadMapObjects(state, world);
    LoadPointRecords<t_zone, t_zone_point>(world, "i_zonegen:zonegen", state.whole_map.zones);
    LoadPointRecords<t_trench, t_trench_point>(world, "i_trenchgen:trenchgen", state.whole_map.trenches);
    LoadLabels(state, world);
    LoadSounds(state, world);
    // Cleared after the scripts have been parsed and synced, so that a freshly loaded mission
    // counts as unchanged.
    state.ai_scripts_changed = 0;
    editor->Log(
        "loaded " + state.current_cache_name + ": labels " + std::to_string(state.whole_map.labels.count) +
        ", buildings " + std::to_string(state.whole_map.buildings.count) + ", technics " +
        std::to_string(state.whole_map.technics.count) + ", map objects " +
        std::to_string(state.whole_map.mapobjects.count) + ", AI objects " +
        std::to_string(state.whole_map.ai_objects.count) + ", roads " + std::to_string(state.whole_map.roads.count) +
        ", trenches " + std::to_string(state.whole_map.trenches.count) + ", zones " +
        std::to_string(state.whole_map.zones.count) + ", sounds " + std::to_string(state.whole_map.sounds.count));
  }
  store_last_cache(state, state.editor_path);
  return loaded;
}

std::string path_with_extension(const std::string& name, const char* extension) {
  // The first dot counts, not the last: with ".ca", "mission.old.ca" becomes "mission.ca", and so
  // does a plain "mission".
  const size_t dot = name.find('.');
  std::string path = dot == std::string::npos ? name : name.substr(0, dot);
  return path.append(extension);
}

std::string proposed_cache_path(const std::string& name) { return path_with_extension(name, ".ca"); }
