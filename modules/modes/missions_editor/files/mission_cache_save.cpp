/*
 * Hands the records of whole_map back to the mission world and then writes that world to a cache.
 * Each saver walks one list, builds the world's form of its records in a local array, and sends
 * the array's address to a named object with MSG_SET_EDIT; the array lives until the message has
 * been answered. The records themselves are only read. Effects and generators are created when
 * they are needed, while technics and AI objects have to be in the world already. Failure texts
 * gather in one vector passed through all the savers, and only a failing SaveCache makes
 * write_mission_cache return false.
 */
#include <cstring>
#include <string>
#include <vector>

#include "h_objman.h"
#include "i_env.h"
#include "missions_editor/ai/ai_script_file.h"
#include "missions_editor/files/mission_cache.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "t_sound_pattern.h"
#include "t_unit_records.h"

namespace {

// The failures of one save, in the order they happened: the save goes on with the next object,
// and the editor shows them together when the save is done.
using t_failures = std::vector<std::string>;

// Gives null when the lookup fails, so that callers have a single test for a missing object.
h_object* Find(h_objman& world, const std::string& name) {
  h_object* object = nullptr;
  return world.FindObject(name, &object) == 0 ? object : nullptr;
}

// The named object of the mission world, created when missing; null (reported) when it cannot
// be created.
h_object* FindOrCreate(h_missionseditor* editor, t_failures& failures, const std::string& name,
                       const std::string& failure) {
  h_objman& world = editor->MissionWorld();
  if (h_object* object = Find(world, name)) return object;
  // create_object gets a copy it can change, and the second search uses that copy, so the object
  // is found under whatever name the call left in it.
  std::string made = name;
  h_object* object = editor->create_object(made) ? Find(world, made) : nullptr;
  if (!object) failures.push_back(failure);
  return object;
}

// A null object is passed over in silence: FindOrCreate has already reported it, so one missing
// object gives one text and not two.
void SetEdit(t_failures& failures, h_object* object, t_msg* msg, const std::string& failure) {
  if (object && object->Message(MSG_SET_EDIT, msg) != 0) failures.push_back(failure);
}

// Removes an existing generator that has nothing left to hold.
void RemoveIfPresent(h_missionseditor* editor, t_failures& failures, const std::string& name,
                     const std::string& failure) {
  h_objman& world = editor->MissionWorld();
  // A generator that is not in the world needs no removal and is no failure; only a refused
  // removal is reported.
  if (h_object* object = Find(world, name); object && world.RemoveObject(object, nullptr) != 0)
    failures.push_back(failure);
}

// The exchanged form of a map object: the words at 48 and 52 exchanged, the link word 0.
t_map_object Exchanged(const t_map_object& record) {
  t_map_object out = record;
  // LoadMapObjects swapped the angles once, so swapping them again restores the world's order: 10
  // and 20 in the world are 20 and 10 in the record, and go out as 10 and 20.
  std::swap(out.AngleX, out.AngleY);
  out.link = 0;
  return out;
}

// The mesh name of a mesh object's catalogue entry: its file name without the leading 's' and
// the trailing ".x".
const t_folder_entry* MeshEntry(t_missions_editor_state& state, int32_t type) {
  // Both sides are compared as 64-bit numbers, so a type below FIRST_MESH_TYPE gives a plain
  // negative number instead of wrapping round to a large one.
  for (const t_folder_entry* e = state.mapobject_catalogue; e; e = e->next)
    if (static_cast<int64_t>(e->index) == static_cast<int64_t>(type) - FIRST_MESH_TYPE) return e;
  return nullptr;
}

void SaveMapObjects(h_missionseditor* editor, t_failures& failures) {
  t_missions_editor_state& state = editor->State();
  std::vector<t_map_object> entries;
  std::string common_name;
  for (const t_mapobject_node* r = state.whole_map.mapobjects.first; r; r = r->next) {
    // Lower types are not mesh objects and are passed over without a report; SaveFlora walks the
    // same list for its own kinds.
    if (r->Type < FIRST_MESH_TYPE) continue;
    const t_folder_entry* entry = MeshEntry(state, r->Type);
    const std::string_view file = entry ? field_text(entry->name, sizeof entry->name) : std::string_view();
    // A missing entry gives an empty view, so this one test covers both a type without an entry
    // and a file name too short to strip. Such a record is reported and left out, and the others
    // still go out.
    if (file.size() < 3) {
      failures.push_back("unable to find the mesh of map object " + std::to_string(r->Type));
      continue;
    }
    t_map_object out = Exchanged(*r);
    std::memset(out.Texture, 0, sizeof out.Texture);
    // The world expects the mesh name in this field, not the common name the record keeps there:
    // "sbarn.x" goes out as "barn".
    copy_field(out.Texture, sizeof out.Texture, file.substr(1, file.size() - 3));
    // The message has room for one common name only, so the last record that is sent decides it.
    common_name = field_text(r->Texture, sizeof r->Texture);
    entries.push_back(out);
  }
  // Without mesh records no effect is created. Loading removes the effect once it has answered, so
  // there is normally none left to empty.
  if (entries.empty()) return;
  h_object* objeff = FindOrCreate(editor, failures, "i_objeff:objeff", "unable to add object 'i_objeff'");
  t_msg_objeff msg;
  msg.word = 32;
  msg.common_name = common_name;
  msg.count = entries.size();
  msg.first = entries.data();
  SetEdit(failures, objeff, &msg, "unable to set edit params for 'i_objeff'");
}

void SaveTechnics(h_missionseditor* editor, t_failures& failures) {
  t_missions_editor_state& state = editor->State();
  for (const t_technic_node* r = state.whole_map.technics.first; r; r = r->next) {
    const std::string name(field_text(r->Name, sizeof r->Name));
    h_object* object = Find(editor->MissionWorld(), name);
    // Technics are never created here: a record whose object is gone is reported and skipped.
    if (!object) {
      failures.push_back("unable to find '" + name + "'");
      continue;
    }
    // Turns the record's degrees back into radians, so 90 becomes MATH_PI / 2. The heading comes
    // first in this constructor, before the position.
    t_unit_placement placement(r->Angle * MATH_PI / 180.0f, r->PosX, r->Height, r->PosZ);
    SetEdit(failures, object, &placement, "unable to set edit params for '" + name + "'");
  }
}

void SaveBuildings(h_missionseditor* editor, t_failures& failures) {
  t_missions_editor_state& state = editor->State();
  std::vector<t_building_entry> entries;
  for (const t_building_node* r = state.whole_map.buildings.first; r; r = r->next) {
    t_building_entry e{};
    bool listed = false;
    for (const t_folder_entry* c = state.building_catalogue; c && !listed; c = c->next)
      listed = static_cast<int64_t>(c->index) == r->building;
    // A number the catalogue does not list goes out as 0. The name is what counts on the next
    // load, where LoadBuildings looks the number up afresh.
    e.building = listed ? static_cast<uint32_t>(r->building) : 0;
    e.PosX = r->PosX;
    e.PosZ = r->PosZ;
    e.fOffsetY = r->fOffsetY;
    e.Angle = r->Angle;
    e.Material = r->Material;
    // The record keeps its own file name, also when this catalogue lacks the file: another
    // catalogue entry would silently put a different building there.
    copy_field(e.Name, sizeof e.Name, field_text(r->Name, sizeof r->Name));
    entries.push_back(e);
  }
  // Runs for an empty list too: the object then gets a count of 0, so that buildings deleted in
  // the editor also disappear from the world.
  h_object* object =
      FindOrCreate(editor, failures, "i_buildingseff:buildingseff", "unable to add object 'i_buildingseff'");
  t_msg_data msg(entries.size(), reinterpret_cast<uintptr_t>(entries.data()));
  SetEdit(failures, object, &msg, "unable to set edit params for 'i_buildingseff'");
}

// The level's half size: the mission world's environment, else the editor's own.
float LevelExtent(h_missionseditor* editor) {
  // dynamic_cast gives null for a null pointer as well as for an object of another type, so both
  // cases fall back to the editor's environment. The extent is 0 when neither source has
  // parameters.
  auto* env = dynamic_cast<i_env*>(Find(editor->MissionWorld(), "i_env:env"));
  if (!env) env = editor->Environment();
  const t_env_params* params = env ? env->get_params() : nullptr;
  return params ? params->level_extent : 0.0f;
}

// One row for each flora kind, which SaveFlora picks by position: main, second, bushes. The
// messages carry pointers to these rows, so the table has to stay in place.
const t_flora_params FLORA_PARAMS[3] = {
    {16, "trees", 0.125f, 0.25f, 8, 2, 0.125f, 4},
    {8, "trees", 0.125f, 0.25f, 8, 2, 0.125f, 4},
    {20, "bushes", 0.25f, 0.25f, 4, 4, 1.0f, 0},
};

void SaveFlora(h_missionseditor* editor, t_failures& failures) {
  t_missions_editor_state& state = editor->State();
  const float extent = LevelExtent(editor);
  // Classes 0 main, 2 second, 1 bushes, in the order main, second, bushes.
  struct t_kind {
    int32_t klass;
    const char* name;
    const t_flora_params* params;
  };
  const t_kind kinds[] = {{0, "i_floraeff:main", &FLORA_PARAMS[0]},
                          {2, "i_floraeff:second", &FLORA_PARAMS[1]},
                          {1, "i_floraeff:bushes", &FLORA_PARAMS[2]}};
  bool sent = false;
  for (const t_kind& kind : kinds) {
    std::vector<t_map_object> entries;
    for (const t_mapobject_node* r = state.whole_map.mapobjects.first; r; r = r->next) {
      // The class is worked out anew from the record and the level's extent rather than stored,
      // and a record of none of the three classes is not sent as flora.
      if (classify_map_object(r, extent) != kind.klass) continue;
      t_map_object out = Exchanged(*r);
      // Bush records count their types from FIRST_BUSH_TYPE and the world counts them from 0, so
      // FIRST_BUSH_TYPE + 3 goes out as 3. The other two kinds keep their numbers.
      if (kind.klass == 1) out.Type -= FIRST_BUSH_TYPE;
      entries.push_back(out);
    }
    // A kind that exists gets its list, an empty one too (its records may all have been
    // deleted); a missing kind is made only for records.
    const std::string name = kind.name;
    h_object* object = Find(editor->MissionWorld(), name);
    if (!object && entries.empty()) continue;
    // Says that flora records exist, not that they arrived: it is set before the object is created
    // or its answer is known.
    if (!entries.empty()) sent = true;
    if (!object) object = FindOrCreate(editor, failures, name, "unable to add object '" + name + "'");
    t_msg_flora msg;
    msg.count = entries.size();
    msg.first = entries.data();
    msg.params = kind.params;
    SetEdit(failures, object, &msg, "unable to set edit params for '" + name + "'");
  }
  // The two generators below are made only for a mission with flora records. They get no message,
  // so their results are not needed; a failed creation is still reported.
  if (!sent) return;
  FindOrCreate(editor, failures, "i_treegen:treegen", "unable to add 'i_treegen:treegen'");
  FindOrCreate(editor, failures, "i_landgen:landgen", "unable to add 'i_landgen:landgen'");
}

// Roads, trenches and zones: each point names its record's ordinal (counting the records that
// gave points) and point count. by_type orders the points by their Type 0 to 4 first.
template <class R, class P>
void SavePoints(h_missionseditor* editor, t_failures& failures, const t_counted_list<R>& list, const std::string& name,
                const std::string& short_name, const char* add_failure, bool by_type) {
  // An empty list takes the generator out of the world instead of sending it an empty array.
  if (!list.count) {
    RemoveIfPresent(editor, failures, name, "unable to delete '" + short_name + "'");
    return;
  }
  std::vector<P> points;
  uint16_t ordinal = 0;
  const int32_t passes = by_type ? 5 : 1;
  // With by_type the whole list is walked once for each type, and a record takes a new ordinal in
  // each pass where it gives points. If A has points of type 0 and B has points of types 0 and 2,
  // pass 0 numbers A as 0 and B as 1, and pass 2 gives B the number 2.
  for (int32_t pass = 0; pass < passes; ++pass) {
    for (const R* r = list.first; r; r = r->next) {
      bool gave = false;
      for (const auto* p = r->first; p; p = p->next) {
        // The test is compiled only for points that have a Type field, which lets the same
        // template serve points without one.
        if constexpr (requires { p->Type; })
          if (by_type && p->Type != pass) continue;
        // Copies just the P part of the node, so its next pointer stays behind and the array holds
        // plain points.
        P out = *p;
        out.ordinal = ordinal;
        // LoadPointRecords cuts the flat array back into records by this count. Without by_type,
        // records of 3 and 2 points send the counts 3, 3, 3, 2, 2.
        out.point_count = static_cast<uint16_t>(r->count);
        out.link = 0;
        points.push_back(out);
        gave = true;
      }
      if (gave) ++ordinal;
    }
  }
  h_object* object = FindOrCreate(editor, failures, name, add_failure);
  t_msg_data msg(points.size(), reinterpret_cast<uintptr_t>(points.data()));
  SetEdit(failures, object, &msg, "unable to set edit params for '" + short_name + "'");
}

void SaveAiObjects(h_missionseditor* editor, t_failures& failures) {
  t_missions_editor_state& state = editor->State();
  for (const t_ai_object_node* r = state.whole_map.ai_objects.first; r; r = r->next) {
    const std::string name(field_text(r->Name, sizeof r->Name));
    // Matching is by name alone, and no AI object is created here. One that got no record on
    // loading, such as an "i_tactic" object, is not touched.
    h_object* object = Find(editor->MissionWorld(), name);
    if (!object) {
      failures.push_back("unable to find '" + name + "'");
      continue;
    }
    t_msg_ai_object msg;
    msg.object = *r;
    msg.object.link = 0;
    SetEdit(failures, object, &msg, "unable to set edit params for '" + name + "'");
  }
}

// The level's map image: the level folder without its first part, then "\hei_map.bmp".
std::string MapImagePath(h_objman& world) {
  t_msg_env env;
  h_object* object = Find(world, "i_env:env");
  if (object && object->Message(MSG_GET_EDIT, &env) == 0) {
    const size_t cut = env.level_dir.find('\\');
    // Only the first part is cut: "levels\level02" gives "level02\hei_map.bmp", and a deeper
    // folder keeps the rest of its path.
    if (cut != std::string::npos) return env.level_dir.substr(cut + 1) + "\\hei_map.bmp";
  }
  // Used when the environment is missing, refuses to answer, or names a folder without a
  // backslash.
  return "level01\\hei_map.bmp";
}

void SaveLabels(h_missionseditor* editor, t_failures& failures) {
  t_missions_editor_state& state = editor->State();
  std::vector<t_map_label> labels;
  for (const t_label_node* r = state.whole_map.labels.first; r; r = r->next) {
    labels.push_back(*r);
    labels.back().link = 0;
  }
  // Needed without labels too: the message also carries the map image, and a count of 0 clears
  // labels deleted in the editor.
  h_object* object = FindOrCreate(editor, failures, "i_mapeff:mapeff", "unable to add object 'i_mapeff'");
  t_msg_mapeff msg;
  msg.count = labels.size();
  msg.first = labels.data();
  msg.map_image = MapImagePath(editor->MissionWorld());
  SetEdit(failures, object, &msg, "Error! unable to set edit params for 'i_mapeff'");
}

void SaveSounds(h_missionseditor* editor, t_failures& failures) {
  t_missions_editor_state& state = editor->State();
  std::vector<t_sound_pattern> patterns;
  for (const t_sound_node* r = state.whole_map.sounds.first; r; r = r->next) {
    patterns.push_back(*r);
    patterns.back().reserved = 0;
  }
  // As with the buildings, an empty list is still sent, so that deleted sounds leave the world.
  h_object* object = FindOrCreate(editor, failures, "i_audioman:audioman", "unable to add object 'i_audioman'");
  t_msg_data msg(patterns.size(), reinterpret_cast<uintptr_t>(patterns.data()));
  SetEdit(failures, object, &msg, "Error! unable to set edit params for 'i_audioman'");
}

}  // namespace

bool write_mission_cache(h_missionseditor* editor, const std::string& path, std::vector<std::string>& failures) {
  t_missions_editor_state& state = editor->State();
  SaveMapObjects(editor, failures);
  SaveTechnics(editor, failures);
  SaveBuildings(editor, failures);
  SaveFlora(editor, failures);
  SavePoints<t_road, t_road_point>(editor, failures, state.whole_map.roads, "i_roadgen:roadgen", "i_roadgen",
                                   "unable to add object 'i_roadgen'", true);
  SaveAiObjects(editor, failures);
  SavePoints<t_zone, t_zone_point>(editor, failures, state.whole_map.zones, "i_zonegen:zonegen", "i_zonegen",
                                   "unable to add object 'i_zonegen'", false);
  SavePoints<t_trench, t_trench_point>(editor, failures, state.whole_map.trenches, "i_trenchgen:trenchgen",
                                       "i_trenchgen", "unable to add 'i_trenchgen'", false);
  SaveLabels(editor, failures);
  SaveSounds(editor, failures);

  // Has to follow all the savers, because it writes the world as it stands. An object that refused
  // its record does not hold the cache back.
  if (editor->MissionWorld().SaveCache(path, "i_window:window", nullptr) != 0) {
    failures.push_back("Error! unable to save cache");
    return false;
  }
  // Cleared only after a successful write, so that after a failed one the scripts still count as
  // changed.
  state.ai_scripts_changed = 0;
  return true;
}

bool save_mission_cache(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  // Runs before the picker, so cancelling there does not undo it.
  save_ai_script(state);
  state.editor_path = proposed_cache_path(state.current_cache_name);
  if (!pick_file(state, MISSION_CACHE_FILTER, "Saving program to cache...", true, false)) return false;
  std::vector<std::string> failures;
  const bool written = write_mission_cache(editor, state.editor_path, failures);
  // Shown after a successful write as well, since single objects may have failed although the
  // cache was written.
  editor->ReportFailures(failures);
  // Only a cache that was really written becomes the last cache; after a failed save the setting
  // keeps its former value.
  if (written) store_last_cache(state, state.editor_path);
  return written;
}
