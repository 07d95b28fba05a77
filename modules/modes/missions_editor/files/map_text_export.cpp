/*
 * Builds the map-objects text in memory, then saves it to the editor's path. One t_writer is
 * passed through the shared field lists for every record, so each key and value is appended to a
 * single string in the order the reader scans them. The reader searches only forward for each
 * section head, so the order of sections here must match its own. Nothing touches the disk until
 * the whole text exists.
 */
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "editors/editor_tools.h"
#include "h_objman.h"
#include "i_env.h"
#include "kernel.h"
#include "missions_editor/files/map_text.h"
#include "missions_editor/files/map_text_fields.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "ui_dialogs.h"

namespace {

// Prints the keys a field list visits.
class t_writer {
 public:
  // Keeps a reference, so the string must outlive the writer.
  explicit t_writer(std::string& out) : m_out(out) {}

  void lit(const char* text) { m_out += text; }
  void real(const char* key, float& value, int decimals) { put("%s%.*f", key, decimals, static_cast<double>(value)); }
  void integer(const char* key, int32_t& value) { put("%s%i", key, value); }
  // The top bit survives as a sign: 0xFFFFFFFF is written as -1, and the reader's cast back to
  // unsigned restores it.
  void word(const char* key, uint32_t& value) { put("%s%i", key, static_cast<int32_t>(value)); }
  void byte(const char* key, uint8_t& value) { put("%s%i", key, static_cast<int32_t>(value)); }
  void hex(const char* key, uint32_t& value) { put("%s%x", key, value); }
  // An empty name is written "_" so that the reader's word does not run into the next line.
  void text(const char* key, char* field, size_t size) { name(key, field_text(field, size)); }
  void string(const char* key, std::string& value) { name(key, value); }
  // Blanks are replaced in a copy, so the record keeps its text. The reader ends a word at the
  // first blank, hence "Hill 20" goes out as "Hill_20".
  void label(const char* key, char* field, size_t size) {
    std::string text(field_text(field, size));
    for (char& c : text)
      if (c == ' ') c = '_';
    m_out += key;
    m_out += text;
  }

  // The format attribute counts the hidden this as argument 1. One call adds at most 511
  // characters, since vsnprintf returns the full length even when it cut the text; names bypass
  // this limit by going through name() or label().
  __attribute__((format(printf, 2, 3))) void put(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n > 0)
      m_out.append(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1);
  }

 private:
  void name(const char* key, std::string_view text) {
    m_out += key;
    if (text.empty())
      m_out += '_';
    else
      m_out += text;
  }

  std::string& m_out;
};

// Matches the entry's own index, not its place in the list.
const t_folder_entry* CatalogueEntry(const t_folder_entry* first, uint32_t index) {
  for (const t_folder_entry* e = first; e; e = e->next)
    if (e->index == index) return e;
  return nullptr;
}

// The name of a map object's type: the tree and bush table below FIRST_MESH_TYPE, a mesh file from it.
std::string TypeName(t_missions_editor_state& state, int32_t type) {
  if (type < FIRST_MESH_TYPE) return flora_name(type);
  // Mesh types are catalogue indexes shifted by FIRST_MESH_TYPE: FIRST_MESH_TYPE + 3 looks up
  // index 3. The reader adds the shift back.
  const t_folder_entry* entry =
      CatalogueEntry(state.mapobject_catalogue, static_cast<uint32_t>(type - FIRST_MESH_TYPE));
  return entry ? std::string(field_text(entry->name, sizeof entry->name)) : std::string();
}

// The reader takes the line of five dashes as the mark of a section, so the next head also ends
// the records before it.
template <class T>
void Head(t_writer& w, const char* name, const t_counted_list<T>& list) {
  w.put("\n%s:%u\n-----\n", name, list.count);
}

void PointLists(t_writer& w, t_map_objects& set) {
  Head(w, "Roads", set.roads);
  for (t_road* road = set.roads.first; road; road = road->next) {
    w.put("Points=%u\n", road->count);
    for (t_road_point_node* p = road->first; p; p = p->next) map_text::road_point_fields(w, *p);
  }
  Head(w, "Trenches", set.trenches);
  for (t_trench* trench = set.trenches.first; trench; trench = trench->next) {
    // Three dashes, unlike the five under a section head, do not end the section for the reader.
    // Roads have no dashes, and the reader is told so for each kind.
    w.put("\nPoints=%u\n---\n", trench->count);
    for (t_trench_point_node* p = trench->first; p; p = p->next) map_text::trench_point_fields(w, *p);
  }
  Head(w, "Zones", set.zones);
  for (t_zone* zone = set.zones.first; zone; zone = zone->next) {
    w.put("\nPoints=%u\n---\n", zone->count);
    for (t_zone_point_node* p = zone->first; p; p = p->next) map_text::zone_point_fields(w, *p);
  }
}

// The object's edit record when the world holds it and it gives the record.
template <class R>
bool EditRecord(h_objman& world, const char* name, R& record) {
  h_object* object = nullptr;
  // Both calls report success as 0, and the object is tested before it is sent the message.
  return world.FindObject(name, &object) == 0 && object && object->Message(MSG_GET_EDIT, &record) == 0;
}

// A section left out here is skipped by the reader, whereas a missing list section up to the zones
// makes the import fail.
void WorldSections(t_writer& w, h_objman& world) {
  t_msg_landgen_edit landgen;
  if (EditRecord(world, "i_landgen:landgen", landgen)) map_text::landgen_fields(w, landgen);
  t_msg_errosgen_edit errosgen;
  if (EditRecord(world, "i_errosgen:errosgen", errosgen)) map_text::errosgen_fields(w, errosgen);
  t_msg_env env;
  if (EditRecord(world, "i_env:env", env)) map_text::environment_fields(w, env);
}

}  // namespace

std::string format_map_objects(t_missions_editor_state& state, t_map_objects& set, h_objman* world) {
  std::string out;
  t_writer w(out);
  // The reader matches this head literally and takes the label count as zero if it differs.
  w.put("Exported map objects\n----------------\n\nLabels:%u\n-----\n", set.labels.count);
  for (t_label_node* r = set.labels.first; r; r = r->next) map_text::label_fields(w, *r);

  Head(w, "Buildings", set.buildings);
  for (t_building_node* r = set.buildings.first; r; r = r->next) {
    // A building whose number names no catalogue file is left out; the count keeps it.
    const t_folder_entry* entry = CatalogueEntry(state.building_catalogue, static_cast<uint32_t>(r->building));
    // The reader stops at the section's end when it finds fewer records than the count.
    if (!entry) continue;
    // Must come before the fields are printed: the reader finds the building by this name and
    // takes its number from the catalogue.
    copy_field(r->Name, sizeof r->Name, field_text(entry->name, sizeof entry->name));
    map_text::building_fields(w, *r);
  }

  Head(w, "Technics", set.technics);
  for (t_technic_node* r = set.technics.first; r; r = r->next) map_text::technic_fields(w, *r);

  Head(w, "AI", set.ai_objects);
  for (t_ai_object_node* r = set.ai_objects.first; r; r = r->next) {
    map_text::ai_numbers(w, *r);
    // The texts must follow their own numbers, because the reader takes the first "Boss=" at or
    // after the record's start.
    map_text::ai_texts(w, *r);
  }

  Head(w, "MapObjects", set.mapobjects);
  for (t_mapobject_node* r = set.mapobjects.first; r; r = r->next) {
    char name[MAP_NAME_TEXT] = {};
    copy_field(name, sizeof name, TypeName(state, r->Type));
    map_text::map_object_fields(w, *r, name, sizeof name);
  }

  PointLists(w, set);
  if (world) WorldSections(w, *world);

  Head(w, "Sounds", set.sounds);
  for (t_sound_node* r = set.sounds.first; r; r = r->next) map_text::sound_fields(w, *r);
  return out;
}

bool export_map_objects(t_missions_editor_state& state, bool whole) {
  // Stays null for a selection, which therefore carries no generator or environment sections.
  h_objman* world = whole && missions_editor ? &missions_editor->MissionWorld() : nullptr;
  const std::string text = format_map_objects(state, whole ? state.whole_map : state.selection, world);
  // Written beside the file and renamed over it: a failed export leaves the old file whole.
  errno = 0;
  if (!plat::write_file_replacing(state.editor_path, text.data(), text.size())) {
    // Saved before the box opens, since later calls may change errno; zero means no system reason
    // was given.
    const int error = errno;
    plat::message_box(state.editor_window, error ? std::strerror(error) : "the file cannot be replaced",
                      "Unable to export cache", plat::MB_ICONERROR);
    return false;
  }
  // Reached only after a successful write, so a failed export leaves the script marked as it was.
  state.ai_scripts_changed = 0;
  return true;
}
