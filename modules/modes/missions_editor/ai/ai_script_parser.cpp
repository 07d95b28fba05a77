// The editor's own reader of AI script files: a tokenizer for the layout the editor writes, which
// tolerates some variation around it. Every field it fills is bounded: a token longer than its
// field keeps the field's width less one, fields beyond the twentieth of an order, references
// beyond the fiftieth of a script and AI blocks beyond the twenty-fourth are read and dropped.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kernel.h"
#include "missions_editor/ai/ai_script_file.h"
#include "missions_editor/ai/ai_script_model.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "ui_dialogs.h"

namespace {

// The largest script file read.
constexpr size_t MAX_SCRIPT_BYTES = 16u << 20;
// Fields an order keeps after its order word (field 0 is the trigger), and their width.
constexpr size_t FIELDS = 20;
constexpr size_t FIELD_TEXT = 1024;

void Report(const std::string& reason) {
  if (missions_editor) missions_editor->Log("AI script: " + reason);
}

void ShowError(t_missions_editor_state& state, const char* text, const char* caption) {
  plat::message_box(state.editor_window, text, caption, plat::MB_ICONERROR);
}

bool IsSeparator(char c) { return c == '\r' || c == '\n' || c == '\t' || c == ' ' || c == ',' || c == '='; }
bool EndsToken(char c) { return c == '\r' || c == '\n' || c == '\t' || c == ',' || c == ';'; }

class t_reader {
 public:
  explicit t_reader(std::string_view text) : m_text(text) {}

  char At() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }
  bool AtEnd() const { return m_pos >= m_text.size(); }
  size_t Pos() const { return m_pos; }
  void Seek(size_t pos) { m_pos = pos < m_text.size() ? pos : m_text.size(); }

  void SkipSeparators() {
    while (!AtEnd() && IsSeparator(m_text[m_pos])) ++m_pos;
  }
  // Comments where a label is expected: "/..." to the end of its line, then the separators.
  void SkipComments() {
    while (At() == '/') {
      while (!AtEnd() && m_text[m_pos] != '\r' && m_text[m_pos] != '\n') ++m_pos;
      SkipSeparators();
    }
  }
  // The token from here up to a CR, LF, TAB, ',' or ';' or the end of the text.
  std::string_view Token() {
    const size_t start = m_pos;
    while (!AtEnd() && !EndsToken(m_text[m_pos])) ++m_pos;
    return m_text.substr(start, m_pos - start);
  }
  // Moves behind the next ';' from here; false (at the end) when there is none.
  bool PastSemicolon() {
    const size_t at = m_text.find(';', m_pos);
    if (at == std::string_view::npos) {
      m_pos = m_text.size();
      return false;
    }
    m_pos = at + 1;
    return true;
  }
  size_t Find(std::string_view what) const { return m_text.find(what, m_pos); }

 private:
  std::string_view m_text;
  size_t m_pos = 0;
};

// Copies a token into a field of the given size, cut to the size less one.
void Store(char* field, size_t size, std::string_view token, const char* what) {
  if (token.size() >= size)
    Report(std::string(what) + " longer than " + std::to_string(size - 1) + " characters is cut");
  copy_field(field, size, token);
}

// The C library's reading of a number: leading blanks, '.' as the decimal point, up to the first
// character that does not fit; 0 without a number.
float Number(std::string_view text) {
  char buffer[64];
  const size_t n = std::min(text.size(), sizeof buffer - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<float>(std::strtod(buffer, nullptr));
}

void Fill(t_ai_order& o, int8_t field, std::string_view value) {
  switch (field) {
    case AF_X: o.PosX = Number(value); break;
    case AF_Z: o.PosZ = Number(value); break;
    case AF_TEXT: Store(o.Text, sizeof o.Text, value, "a text"); break;
    case AF_LABEL: break;  // the label is the order's own
    default: Store(o.Slot(field), AI_ORDER_TEXT, value, "a field"); break;
  }
}

// Fills an order's fields from the fields read after its order word.
void FillOrder(t_ai_order& o, const std::string_view* fields, size_t count) {
  size_t next = 1;
  auto take = [&](const t_field_layout& layout) {
    for (size_t i = 0; i < layout.count; ++i, ++next)
      if (next < count) Fill(o, layout.fields[i], fields[next]);
  };
  take(order_layout(o.Type));
  if (o.Type == OT_ADDTRIGGER) take(trigger_layout(o.Slot(1)));
}

// Appends orders at the tail of the order list without walking it each time.
class t_order_appender {
 public:
  explicit t_order_appender(t_counted_list<t_ai_order>& orders) : m_orders(orders) {
    for (t_ai_order* o = orders.first; o; o = o->next) m_tail = o;
  }
  void Append(t_ai_order* order) {
    order->next = nullptr;
    (m_tail ? m_tail->next : m_orders.first) = order;
    m_tail = order;
    ++m_orders.count;
  }

 private:
  t_counted_list<t_ai_order>& m_orders;
  t_ai_order* m_tail = nullptr;
};

// The order block; false when the text ends inside it.
bool ReadOrders(t_missions_editor_state& state, t_reader& in) {
  std::string_view fields[FIELDS];
  t_order_appender orders(state.whole_map.orders);
  for (;;) {
    in.SkipSeparators();
    if (in.At() == '}') return true;
    in.SkipComments();
    const std::string_view label = in.Token();
    in.SkipSeparators();
    const int32_t type = AI_ORDER_WORDS.find(in.Token());
    if (type < 0) {
      if (!in.PastSemicolon()) return false;
      continue;
    }
    size_t count = 0;
    bool ended = false;
    while (in.At() != ';') {
      const size_t before = in.Pos();
      in.SkipSeparators();
      const std::string_view token = in.Token();
      if (in.Pos() == before) {
        ShowError(state, "Script file parsing error!", "Error");
        ended = true;
        break;
      }
      if (count < FIELDS) {
        fields[count++] = token.substr(0, FIELD_TEXT - 1);
      } else if (count == FIELDS) {
        Report("fields after the twentieth of an order are dropped");
        ++count;
      }
    }
    auto* order = new t_ai_order{};
    Store(order->Label, sizeof order->Label, label, "a label");
    order->Type = static_cast<uint32_t>(type);
    if (count > 0) Store(order->Trigger, sizeof order->Trigger, fields[0], "a trigger");
    FillOrder(*order, fields, count < FIELDS ? count : FIELDS);
    orders.Append(order);
    state.current_order = order;
    for (size_t i = 0; i < FIELDS; ++i) fields[i] = {};
    if (ended || !in.PastSemicolon()) return false;
  }
}

// The first order of each label, as find_ai_order answers, made once for the AI blocks.
class t_label_index {
 public:
  t_ai_order* Find(t_missions_editor_state& state, std::string_view label) {
    if (!m_made) {
      for (t_ai_order* o = state.whole_map.orders.first; o; o = o->next)
        m_first.emplace(std::string_view(o->Label, strnlen(o->Label, sizeof o->Label)), o);
      m_made = true;
    }
    auto it = m_first.find(label);
    return it == m_first.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<std::string_view, t_ai_order*> m_first;
  bool m_made = false;
};

// The AI blocks of the commanders the map holds.
void ReadScripts(t_missions_editor_state& state, t_reader& in) {
  static constexpr std::string_view COMMANDER = "i_aicommander:";
  state.ai_scripts.count = 0;
  t_label_index labels;
  for (;;) {
    const size_t at = in.Find(COMMANDER);
    if (at == std::string_view::npos) return;
    in.Seek(at);
    const std::string_view name = in.Token();
    const t_ai_object_node* commander = nullptr;
    for (const t_ai_object_node* a = state.whole_map.ai_objects.first; a && !commander; a = a->next)
      if (name == std::string_view(a->Name, strnlen(a->Name, sizeof a->Name))) commander = a;
    if (!commander) continue;
    if (state.ai_scripts.count >= AI_SCRIPT_SLOTS_USED) {
      Report("AI blocks after the twenty-fourth are passed over");
      continue;
    }
    t_ai_script& script = state.ai_scripts.slot[state.ai_scripts.count];
    script = t_ai_script{};
    copy_field(script.Name, sizeof script.Name, std::string_view(commander->Name, strnlen(commander->Name, 32)));
    in.Seek(in.Pos() + 1);
    for (;;) {
      in.SkipSeparators();
      if (in.AtEnd() || in.At() == '}') break;
      in.SkipComments();
      const std::string_view label = in.Token();
      in.Seek(in.Pos() + 1);
      t_ai_order* order = labels.Find(state, label);
      if (!order) continue;
      if (script.count < AI_SCRIPT_REFERENCES) {
        script.order[script.count++] = order;
      } else if (script.count == AI_SCRIPT_REFERENCES) {
        Report("references after the fiftieth of a script are dropped");
        ++script.count;
      }
    }
    if (script.count > AI_SCRIPT_REFERENCES) script.count = AI_SCRIPT_REFERENCES;
    if (script.count > 0) ++state.ai_scripts.count;
  }
}

// Appends the default orders whose labels the list lacks.
void AddDefaults(t_missions_editor_state& state) {
  bool present[5] = {};
  for (const t_ai_order* o = state.whole_map.orders.first; o; o = o->next) {
    const int32_t d = AI_DEFAULT_LABELS.find(o->Label);
    if (d >= 0) present[d] = true;
  }
  t_order_appender orders(state.whole_map.orders);
  for (size_t d = 0; d < AI_DEFAULT_LABELS.count; ++d) {
    if (present[d]) continue;
    auto* order = new t_ai_order{};
    make_default_order(d, order);
    orders.Append(order);
  }
}

}  // namespace

bool parse_ai_script_text(t_missions_editor_state& state, std::string_view text) {
  t_reader in(text);
  const size_t orders = text.find("_orders;");
  if (orders != std::string_view::npos) {
    // The character after "_orders;" is passed over unread.
    in.Seek(orders + 9);
    if (!ReadOrders(state, in)) {
      state.ai_scripts.count = 0;
      ShowError(state, "Unable to parse script file.", "Error");
      return false;
    }
    ReadScripts(state, in);
  }
  AddDefaults(state);
  return true;
}

bool parse_ai_script(t_missions_editor_state& state, const std::string& path) {
  std::string text;
  if (!plat::read_file(path, text, MAX_SCRIPT_BYTES)) {
    std::string problem = plat::read_problem(path);
    if (problem.empty()) problem = "the file is larger than " + std::to_string(MAX_SCRIPT_BYTES) + " bytes";
    Report(path + ": " + problem);
    ShowError(state, problem.c_str(), "Unable to parse script file");
    return false;
  }
  if (text.empty()) {
    ShowError(state, "Unable to parse script file.", "Error");
    return false;
  }
  return parse_ai_script_text(state, text);
}
