/*
 * Builds the text of a script file in memory and writes it where the user picks. Orders go out
 * first, one line each, then one block per script that has orders, naming them by label. The
 * fields after an order's trigger follow the layout tables that the reader also uses, so a changed
 * table changes both directions at once. Saving is driven by ai_scripts_changed in the shared
 * editor state.
 */
#include "missions_editor/ai/ai_script_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kernel.h"
#include "missions_editor/ai/ai_script_model.h"
#include "missions_editor/map_objects.h"
#include "missions_editor/missions_editor_state.h"
#include "ui_dialogs.h"

namespace {

// The fixed pieces of the file, in the one-byte Cyrillic code page, lines ending in CR LF.
constexpr const char* HEAD = "#include \"defs.pd\"\r\n\r\n//\xEA\xEE\xEC\xE0\xED\xE4\xFB\r\n{_orders;\r\n";
constexpr const char* ORDERS_END = "\r\n}\r\n\r\n//\xF1\xEA\xF0\xE8\xEF\xF2\xFB \xE0\xE8";
constexpr const char* TAIL = "\r\n\r\n//\xEF\xE5\xF0\xE5\xEC\xE5\xED\xED\xFB\xE5\r\n{_vars;\r\n#inc vars.pd\r\n}";

void AppendNumber(std::string& out, float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
  out += text;
}

void AppendField(std::string& out, const t_ai_order& o, int8_t field) {
  switch (field) {
    case AF_X: AppendNumber(out, o.PosX); break;
    case AF_Z: AppendNumber(out, o.PosZ); break;
    case AF_TEXT: out += o.Text; break;
    case AF_LABEL: out += o.Label; break;
    // Slots are positive and the AF_ values negative, so whatever is left here must be a slot from
    // 1 to 19.
    default: out += o.Slot(field); break;
  }
}

// The default order "defeat" comes out as "defeat = ot_addtrigger, defeat, trigger_dead,
// ts_passive, ts_defeat, i_ze9:ze9;" with tabs around the equals sign: slots 1 to 3 come from the
// order's layout, slot 4 from the trigger's.
void AppendOrder(std::string& out, const t_ai_order& o) {
  out += "\r\n\t";
  out += o.Label;
  out += "\t=\t";
  out += o.Type < OT_COUNT ? AI_ORDER_WORDS[o.Type] : "";
  out += ", ";
  out += o.Trigger;
  const t_field_layout layout = order_layout(o.Type);
  for (size_t i = 0; i < layout.count; ++i) {
    out += ", ";
    AppendField(out, o, layout.fields[i]);
  }
  // trigger_manual has no fields of its own, so the separator is left out as well.
  if (o.Type == OT_ADDTRIGGER && std::strcmp(o.Slot(1), AI_TRIGGER_WORDS[TRIGGER_MANUAL]) != 0) {
    out += ", ";
    const t_field_layout part = trigger_layout(o.Slot(1));
    for (size_t i = 0; i < part.count; ++i) {
      if (i) out += ", ";
      AppendField(out, o, part.fields[i]);
    }
  }
  out += ";";
}

}  // namespace

std::string format_ai_script(t_missions_editor_state& state) {
  std::string out = HEAD;
  for (const t_ai_order* o = state.whole_map.orders.first; o; o = o->next) AppendOrder(out, *o);
  out += ORDERS_END;
  for (size_t s = 0; s < state.ai_scripts.count && s < AI_SCRIPT_SLOTS; ++s) {
    const t_ai_script& script = state.ai_scripts.slot[s];
    if (script.count == 0) continue;
    out += "\r\n{";
    out += script.Name;
    out += ";";
    for (size_t r = 0; r < script.count && r < AI_SCRIPT_REFERENCES; ++r) {
      if (!script.order[r]) continue;
      out += "\r\n\t";
      out += script.order[r]->Label;
      out += ";";
    }
    out += "\r\n}\r\n";
  }
  out += TAIL;
  return out;
}

void save_ai_script(t_missions_editor_state& state) {
  if (state.ai_scripts_changed == 0) return;
  // The value 2 gets past the test for empty lists, so a script that has lost its last order can
  // still be saved.
  if (!(state.whole_map.ai_objects.count > 0 && state.whole_map.orders.count > 0) && state.ai_scripts_changed != 2)
    return;
  if (plat::message_box(state.editor_window, "AI scripts changed.\nSave changes?", "AI Script", plat::MB_YESNO) !=
      plat::IDYES)
    return;
  const std::string kept = state.current_cache_name;
  std::string proposal = "script.pd";
  for (const t_ai_object_node* a = state.whole_map.ai_objects.first; a; a = a->next)
    if (a->Script[0]) proposal.assign(a->Script, strnlen(a->Script, sizeof a->Script));
  // editor_path carries the proposal into the dialog and is the path written to afterwards.
  state.editor_path = proposal;
  if (!pick_file(state, "scripts (*.pd)\0*.pd\0", "Saving script file...", false, false)) {
    state.current_cache_name = kept;
    return;
  }
  const std::string bytes = format_ai_script(state);
  errno = 0;
  if (!plat::write_file_replacing(state.editor_path, bytes.data(), bytes.size())) {
    // Copied at once, because later calls may overwrite errno.
    const int error = errno;
    state.current_cache_name = kept;
    if (error)
      plat::message_box(state.editor_window, std::strerror(error), "Unable to save script file", plat::MB_ICONERROR);
    return;
  }
  // Cleared only after a successful write; a refusal, a cancelled dialog or a failed write leaves
  // the change pending.
  state.ai_scripts_changed = 0;
  state.current_cache_name = kept;
}
