#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "editors/editor_tools.h"
#include "h_objman.h"
#include "i_env.h"
#include "missions_editor/ai/ai_lists.h"
#include "missions_editor/ai/ai_script_file.h"
#include "missions_editor/editor_settings.h"
#include "missions_editor/editor_startup.h"
#include "missions_editor/files/map_text.h"
#include "missions_editor/files/map_text_fields.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "ui_dialogs.h"

namespace {

constexpr char FILTER[] = "exported caches (.txt)\0*.txt\0";

bool Blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Scans the keys a field list visits from a position of the text, as a formatted scan would: a
// blank of the fixed text matches any run of blanks, a value skips the blanks before it. At the
// first mismatch the scan stops and the fields not reached keep their values (zero in a record
// allocated zeroed).
class t_reader {
 public:
  explicit t_reader(const char* at) : m_at(at) {}

  bool ok() const { return m_ok; }
  const char* at() const { return m_at; }

  void lit(const char* text) {
    for (; m_ok && *text; ++text) {
      if (Blank(*text)) {
        Skip();
      } else if (*m_at == *text) {
        ++m_at;
      } else {
        m_ok = false;
      }
    }
  }
  void real(const char* key, float& value, int) {
    lit(key);
    if (!m_ok) return;
    Skip();
    char* end = nullptr;
    const float v = std::strtof(m_at, &end);
    Take(end, [&] { value = v; });
  }
  void integer(const char* key, int32_t& value) {
    int64_t v = 0;
    if (Integer(key, v)) value = static_cast<int32_t>(static_cast<uint32_t>(v));
  }
  void word(const char* key, uint32_t& value) {
    int64_t v = 0;
    if (Integer(key, v)) value = static_cast<uint32_t>(v);
  }
  void byte(const char* key, uint8_t& value) {
    int64_t v = 0;
    if (Integer(key, v)) value = static_cast<uint8_t>(v);
  }
  void hex(const char* key, uint32_t& value) {
    lit(key);
    if (!m_ok) return;
    Skip();
    char* end = nullptr;
    const unsigned long long v = std::strtoull(m_at, &end, 16);
    Take(end, [&] { value = static_cast<uint32_t>(v); });
  }
  // A word cut to its field; a lone "_" stands for an empty text.
  void text(const char* key, char* field, size_t size) {
    std::string_view word;
    if (Word(key, word)) copy_field(field, size, word == "_" ? std::string_view() : word);
  }
  void string(const char* key, std::string& value) {
    std::string_view word;
    if (Word(key, word)) value.assign(word == "_" ? std::string_view() : word.substr(0, 259));
  }
  // A label's '_' are its blanks.
  void label(const char* key, char* field, size_t size) {
    std::string_view word;
    if (!Word(key, word)) return;
    std::string text(word);
    for (char& c : text)
      if (c == '_') c = ' ';
    copy_field(field, size, text);
  }

 private:
  void Skip() {
    while (*m_at && Blank(*m_at)) ++m_at;
  }
  template <class F>
  void Take(char* end, F store) {
    if (!end || end == m_at) {
      m_ok = false;
      return;
    }
    store();
    m_at = end;
  }
  bool Integer(const char* key, int64_t& out) {
    lit(key);
    if (!m_ok) return false;
    Skip();
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(m_at, &end, 0);
    Take(end, [&] { out = v; });
    return m_ok;
  }
  bool Word(const char* key, std::string_view& out) {
    lit(key);
    if (!m_ok) return false;
    Skip();
    const char* start = m_at;
    while (*m_at && !Blank(*m_at)) ++m_at;
    if (m_at == start) {
      m_ok = false;
      return false;
    }
    out = std::string_view(start, static_cast<size_t>(m_at - start));
    return true;
  }

  const char* m_at;
  bool m_ok = true;
};

// A span of the text: [begin, end).
struct t_span {
  const char* begin;
  const char* end;
};

const char* Find(const char* from, const char* end, std::string_view what) {
  if (!from || from >= end) return nullptr;
  const std::string_view in(from, static_cast<size_t>(end - from));
  const size_t at = in.find(what);
  return at == std::string_view::npos ? nullptr : from + at;
}

// Find for positions that only move forward: the last match is kept, and a position that has
// not passed it gets it again without a search. The text behind every asked position is then
// searched once in all, however many records lack the word.
class t_next_match {
 public:
  explicit t_next_match(std::string_view what) : m_what(what) {}

  const char* next(const char* from, const char* end) {
    if (m_searched && from >= m_from && (!m_found || from <= m_found)) return m_found;
    m_searched = true;
    m_from = from;
    m_found = Find(from, end, m_what);
    return m_found;
  }

 private:
  std::string_view m_what;
  bool m_searched = false;
  const char* m_from = nullptr;   // where the kept search began
  const char* m_found = nullptr;  // what it found
};

// The catalogue entry of exactly that file name, or null.
const t_folder_entry* Named(const t_folder_entry* first, std::string_view name) {
  for (const t_folder_entry* e = first; e; e = e->next)
    if (field_text(e->name, sizeof e->name) == name) return e;
  return nullptr;
}

// The next line after from that begins with the head.
const char* FindLine(const char* begin, const char* from, const char* end, std::string_view head) {
  for (const char* at = Find(from, end, head); at; at = Find(at + 1, end, head))
    if (at == begin || at[-1] == '\n') return at;
  return nullptr;
}

// The section's records run from its body to the line of the next section head (a line of five
// dashes follows every head) or to the end of the text.
const char* SectionEnd(const char* body, const char* end) {
  const char* dashes = Find(body, end, "\n-----\n");
  if (!dashes) return end;
  const char* line = dashes;
  while (line > body && line[-1] != '\n') --line;
  return line;
}

class t_import {
 public:
  t_import(t_missions_editor_state& state, std::string_view text, h_missionseditor* editor)
      : m_state(state), m_begin(text.data()), m_end(text.data() + text.size()), m_editor(editor) {}

  bool Run() {
    // The head and the label count.
    int32_t labels = 0;
    {
      t_reader head(m_begin);
      head.lit("Exported map objects\n----------------\n\n");
      head.integer("Labels:", labels);
      head.lit("\n-----\n");
      if (!head.ok()) labels = 0;
      m_at = m_begin;
      t_list_appender list(m_state.whole_map.labels);
      Records(labels, head.ok() ? head.at() : m_begin, [&](const char* at) { Label(at, list); });
    }
    if (!Section("Buildings", m_state.whole_map.buildings, &t_import::Building)) return false;
    if (!Section("Technics", m_state.whole_map.technics, &t_import::Technic)) return false;
    if (!Section("AI", m_state.whole_map.ai_objects, &t_import::AiObject)) return false;
    if (!Section("MapObjects", m_state.whole_map.mapobjects, &t_import::MapObject)) return false;
    if (!PointSection("Roads", m_state.whole_map.roads, false, &map_text::road_point_fields<t_reader>)) return false;
    if (!PointSection("Trenches", m_state.whole_map.trenches, true, &map_text::trench_point_fields<t_reader>))
      return false;
    if (!PointSection("Zones", m_state.whole_map.zones, true, &map_text::zone_point_fields<t_reader>)) return false;
    {
      t_msg_landgen_edit landgen;
      WorldSection("Landgen\n", "i_landgen:landgen", landgen, &map_text::landgen_fields<t_reader>);
      t_msg_errosgen_edit errosgen;
      WorldSection("Errosgen\n", "i_errosgen:errosgen", errosgen, &map_text::errosgen_fields<t_reader>);
      t_msg_env env;
      WorldSection("Environment\n", "i_env:env", env, &map_text::environment_fields<t_reader>);
    }
    if (FindLine(m_begin, m_at, m_end, "Sounds:")) Section("Sounds", m_state.whole_map.sounds, &t_import::Sound);
    return true;
  }

  const std::string& Script() const { return m_script; }

 private:
  // Reads up to count records of a section body, each at the next "PosX=" after the previous one.
  template <class F>
  void Records(int32_t count, const char* body, F read) {
    const char* end = SectionEnd(body, m_end);
    const char* at = body;
    for (int32_t i = 0; i < count; ++i) {
      const char* record = Find(at, end, "PosX=");
      if (!record) break;
      read(record);
      at = record + 1;
      m_at = record;
    }
    if (m_at < body) m_at = body;
  }

  // Finds the named section after the current position and reads its records into the list
  // (its end found once, so that a long section does not walk the list for each record).
  template <class T>
  bool Section(const char* name, t_counted_list<T>& list, void (t_import::*read)(const char*, t_list_appender<T>&)) {
    const std::string head = std::string(name) + ":";
    const char* at = FindLine(m_begin, m_at, m_end, head);
    if (!at) return false;
    t_reader count(at);
    int32_t n = 0;
    count.integer(head.c_str(), n);
    count.lit("\n-----\n");
    m_at = at;
    t_list_appender appender(list);
    Records(count.ok() ? n : 0, count.ok() ? count.at() : at + 1,
            [&](const char* record) { (this->*read)(record, appender); });
    return true;
  }

  template <class L, class P>
  bool PointSection(const char* name, t_counted_list<L>& list, bool dashed, void (*fields)(t_reader&, P&)) {
    const std::string head = std::string(name) + ":";
    const char* at = FindLine(m_begin, m_at, m_end, head);
    if (!at) return false;
    t_reader count(at);
    int32_t n = 0;
    count.integer(head.c_str(), n);
    count.lit("\n-----\n");
    const char* body = count.ok() ? count.at() : at + 1;
    const char* end = SectionEnd(body, m_end);
    m_at = body;
    t_list_appender lines(list);
    const int32_t lines_stated = count.ok() ? n : 0;
    for (int32_t i = 0; i < lines_stated; ++i) {
      const char* line = Find(m_at, end, "Points");
      if (!line) break;
      t_reader points(line);
      int32_t stated = 0;
      points.integer("Points=", stated);
      if (dashed) points.lit("\n---\n");
      const char* line_end = Find(line + 1, end, "Points");
      if (!line_end) line_end = end;
      auto* record = new L();
      auto** tail = &record->first;
      const char* p = line;
      for (int32_t k = 0; k < stated; ++k) {
        const char* point = Find(p, line_end, "PosX=");
        if (!point) break;
        auto* node = new typename std::remove_pointer_t<decltype(record->first)>();
        t_reader r(point);
        fields(r, *node);
        Shift(node->PosX, node->PosZ);
        node->next = nullptr;
        *tail = node;
        tail = &node->next;
        ++record->count;
        p = point + 1;
      }
      m_at = p > line ? p : line + 1;
      if (record->first)
        lines.append(record);
      else
        delete record;
    }
    return true;
  }

  // A generator's or the environment's section: the object (made when missing) takes the scanned
  // record when it gives its own first.
  template <class R>
  void WorldSection(const char* head, const char* name, R& record, void (*fields)(t_reader&, R&)) {
    const char* found = FindLine(m_begin, m_at, m_end, head);
    if (!found || found == m_begin || !m_editor) return;
    const char* at = found - 1;  // the fields begin with the line feed before the head
    m_at = found;
    h_objman& world = m_editor->MissionWorld();
    h_object* object = nullptr;
    if (world.FindObject(name, &object) != 0 || !object) {
      std::string made = name;
      object = nullptr;
      if (!m_editor->create_object(made) || world.FindObject(made, &object) != 0 || !object) return;
    }
    if (object->Message(MSG_GET_EDIT, &record) != 0) return;
    t_reader r(at);
    fields(r, record);
    object->Message(MSG_SET_EDIT, &record);
  }

  void Shift(float& x, float& z) const {
    if (!m_state.view_settings.shift_coords) return;
    x += 5.0f;
    z += 5.0f;
  }

  void Label(const char* at, t_list_appender<t_label_node>& list) {
    auto* r = new t_label_node();
    t_reader reader(at);
    map_text::label_fields(reader, *r);
    Shift(r->PosX, r->PosZ);
    list.append(r);
  }

  static float SnappedAngle(float a) {
    struct t_snap {
      float low, high, to;
    };
    static const t_snap SNAPS[] = {
        {-0.01f, 0.01f, 0.0f},
        {1.5607964f, 1.5807964f, 1.5707964f},
        {3.131593f, 3.151593f, 3.141593f},
        {6.2731853f, 6.2931857f, 6.2831855f},
        {4.702389f, 4.722389f, 4.712389f},
    };
    for (const t_snap& s : SNAPS)
      if (a > s.low && a < s.high) return s.to;
    return a;
  }

  void Building(const char* at, t_list_appender<t_building_node>& list) {
    auto* r = new t_building_node();
    t_reader reader(at);
    map_text::building_fields(reader, *r);
    Shift(r->PosX, r->PosZ);
    r->Angle = SnappedAngle(r->Angle);
    const t_folder_entry* entry = Named(m_state.building_catalogue, field_text(r->Name, sizeof r->Name));
    r->building = entry ? static_cast<int32_t>(entry->index) : 0;
    list.append(r);
  }

  // The named object made in the mission world; the record takes the name it got.
  bool MakeObject(char* field, size_t size) {
    if (!m_editor) return false;
    std::string name(field_text(field, size));
    if (!m_editor->create_object(name)) return false;
    copy_field(field, size, name);
    return true;
  }

  void Technic(const char* at, t_list_appender<t_technic_node>& list) {
    auto* r = new t_technic_node();
    t_reader reader(at);
    map_text::technic_fields(reader, *r);
    Shift(r->PosX, r->PosZ);
    if (!MakeObject(r->Name, sizeof r->Name)) {
      delete r;
      return;
    }
    list.append(r);
  }

  void AiObject(const char* at, t_list_appender<t_ai_object_node>& list) {
    auto* r = new t_ai_object_node();
    t_reader numbers(at);
    map_text::ai_numbers(numbers, *r);
    if (const char* texts = m_boss.next(at, m_end)) {
      t_reader reader(texts);
      map_text::ai_texts(reader, *r);
    }
    Shift(r->PosX, r->PosZ);
    if (!MakeObject(r->Name, sizeof r->Name)) {
      delete r;
      return;
    }
    if (r->Script[0]) m_script = field_text(r->Script, sizeof r->Script);
    list.append(r);
  }

  void MapObject(const char* at, t_list_appender<t_mapobject_node>& list) {
    auto* r = new t_mapobject_node();
    char name[MAP_NAME_TEXT] = {};
    t_reader reader(at);
    map_text::map_object_fields(reader, *r, name, sizeof name);
    Shift(r->PosX, r->PosZ);
    if (r->Type >= FIRST_MESH_TYPE) {
      if (const t_folder_entry* entry = Named(m_state.mapobject_catalogue, field_text(name, sizeof name)))
        r->Type = static_cast<int32_t>(entry->index) + FIRST_MESH_TYPE;
    }
    list.append(r);
  }

  void Sound(const char* at, t_list_appender<t_sound_node>& list) {
    auto* r = new t_sound_node();
    // The record starts zeroed, as every record of the file does.
    r->Volume = r->MinDistance = r->MaxDistance = r->Time = r->LifeTime = r->Variance = 0.0f;
    t_reader reader(at);
    map_text::sound_fields(reader, *r);
    Shift(r->PosX, r->PosZ);
    list.append(r);
  }

  t_missions_editor_state& m_state;
  const char* m_begin;
  const char* m_end;
  const char* m_at = nullptr;
  h_missionseditor* m_editor;
  std::string m_script;
  // The AI records' texts: the first "Boss=" at or after each record.
  t_next_match m_boss{"Boss="};
};

// Reads the whole file; false (errno set) when it cannot be opened, read or is too large.
bool ReadWhole(const std::string& path, std::string& out) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == 0) errno = ENOENT;
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) {
    errno = EIO;
    return false;
  }
  if (static_cast<uint64_t>(size) > MAP_TEXT_MAX_BYTES) {
    errno = EFBIG;
    return false;
  }
  in.seekg(0, std::ios::beg);
  out.assign(static_cast<size_t>(size), '\0');
  if (size > 0 && !in.read(out.data(), size)) {
    errno = EIO;
    return false;
  }
  return true;
}

}  // namespace

bool import_map_objects_text(t_missions_editor_state& state, std::string_view text, bool replace) {
  if (replace) clear_whole_map(state, false);
  clear_selection(state);
  // The text is scanned as one NUL-ended string.
  const std::string buffer(text);
  t_import import(state, std::string_view(buffer.c_str(), buffer.size()), missions_editor);
  const bool ok = import.Run();
  if (!ok) plat::message_box(state.editor_window, "Unable to import level.", "Error", plat::MB_ICONERROR);
  if (ok && !import.Script().empty()) {
    state.ai_scripts.count = 0;
    parse_ai_script(state, import.Script());
    sync_ai_scripts(state);
  }
  state.ai_scripts_changed = 0;
  return ok;
}

bool import_map_objects(t_missions_editor_state& state, bool replace) {
  state.editor_path = "exported.txt";
  if (!pick_file(state, FILTER, "Importing cache...", true, true)) return false;
  std::string text;
  if (!ReadWhole(state.editor_path, text)) {
    plat::message_box(state.editor_window, std::strerror(errno), "Unable to import level", plat::MB_ICONERROR);
    return false;
  }
  return import_map_objects_text(state, text, replace);
}
