// AI script files come from disk: the editor's reader takes any bytes into a map that holds two
// commanders without a crash or a write past a field. An order the reader made is written and
// read again unchanged, unless one of the fields it writes before its last is empty (the reader
// runs separators together) or its label is empty: then only the absence of faults is checked.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "missions_editor/ai/ai_script_file.h"
#include "missions_editor/ai/ai_script_model.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "missions_editor/missions_editor_state.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The map model and AI script the reader fills, kept for the run as an editor keeps its own.
t_missions_editor_state& State() {
  static t_missions_editor_state state;
  return state;
}

std::string Number(float v) {
  char text[512];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
  return text;
}

std::string Value(const t_ai_order& o, int8_t field) {
  switch (field) {
    case AF_X: return Number(o.PosX);
    case AF_Z: return Number(o.PosZ);
    case AF_TEXT: return o.Text;
    case AF_LABEL: return o.Label;
    default: return o.Slot(field);
  }
}

// What the writer puts after the order word, field by field.
std::vector<std::string> Written(const t_ai_order& o) {
  std::vector<std::string> out{o.Trigger};
  const t_field_layout layout = order_layout(o.Type);
  for (size_t i = 0; i < layout.count; ++i) out.push_back(Value(o, layout.fields[i]));
  if (o.Type == OT_ADDTRIGGER && std::strcmp(o.Slot(1), "trigger_manual") != 0) {
    const t_field_layout part = trigger_layout(o.Slot(1));
    if (part.count == 0) out.push_back("");
    for (size_t i = 0; i < part.count; ++i) out.push_back(Value(o, part.fields[i]));
  }
  return out;
}

bool Comparable(const t_ai_order& o) {
  if (!o.Label[0]) return false;
  const std::vector<std::string> fields = Written(o);
  for (size_t i = 0; i + 1 < fields.size(); ++i)
    if (fields[i].empty()) return false;
  return true;
}

void Reset() {
  free_whole_map(State(), true);
  State().ai_scripts = t_ai_scripts{};
  for (const char* name : {"i_aicommander:c1", "i_aicommander:c2"}) {
    auto* a = new t_ai_object_node{};
    copy_field(a->Name, sizeof a->Name, name);
    append_record(State().whole_map.ai_objects, a);
  }
}

struct t_read {
  std::vector<std::string> orders;  // label, word and written fields of each order
  std::vector<std::string> scripts;
};

t_read Snapshot() {
  t_read r;
  for (const t_ai_order* o = State().whole_map.orders.first; o; o = o->next) {
    std::string line = std::string(o->Label) + "|" + std::to_string(o->Type);
    for (const std::string& f : Written(*o)) line += "|" + f;
    r.orders.push_back(line);
  }
  for (uint32_t s = 0; s < State().ai_scripts.count; ++s) {
    Check(s < AI_SCRIPT_SLOTS_USED);
    const t_ai_script& script = State().ai_scripts.slot[s];
    Check(script.count <= AI_SCRIPT_REFERENCES);
    std::string line = script.Name;
    for (uint32_t i = 0; i < script.count; ++i) line += std::string("|") + script.order[i]->Label;
    r.scripts.push_back(line);
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reset();
  const bool read = parse_ai_script_text(State(), std::string_view(reinterpret_cast<const char*>(data), size));
  bool comparable = read;
  for (const t_ai_order* o = State().whole_map.orders.first; o; o = o->next) {
    Check(o->Type < OT_COUNT);
    Check(std::memchr(o->Label, 0, sizeof o->Label) && std::memchr(o->Text, 0, sizeof o->Text));
    comparable = comparable && Comparable(*o);
  }
  const t_read first = Snapshot();
  const std::string text = format_ai_script(State());
  if (comparable) {
    Reset();
    Check(parse_ai_script_text(State(), text));
    const t_read second = Snapshot();
    Check(second.orders == first.orders);
    Check(second.scripts == first.scripts);
  }
  return 0;
}
