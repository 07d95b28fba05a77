/*
 * Holds one AI object record as raw bytes and moves it between the creation stream, the edit
 * messages and the log. An owner calls start first for the defaults; read may then replace the
 * whole record, and set may do so later. Both of these mark the record as given, which start does
 * not undo.
 */
#include "ai_edit_record.h"

#include <algorithm>
#include <cstring>

#include "h_pdfile.h"

namespace outside {

namespace {

// The read path does not terminate the texts, so strnlen bounds a field that is full to its last
// byte.
std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Clears the whole field so no old bytes get saved, then keeps at most size - 1 characters: eight
// characters into a 6-byte field leave five and the terminator.
void CopyField(char* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// The block that holds a script's orders, and the one that includes its variables.
constexpr const char* ORDERS_BLOCK = "_orders";
constexpr const char* VARS_BLOCK = "_vars";

}  // namespace

void t_ai_edit_record::start(const std::string& full_name, const std::string& link_name) {
  m_record = t_ai_object{};
  CopyField(m_record.Name, sizeof m_record.Name, full_name);
  CopyField(m_record.LinkName, sizeof m_record.LinkName, link_name);
  m_record.Leadership = m_record.Experience = m_record.Morale = 0.5f;
}

void t_ai_edit_record::read(t_bin_reader& in) {
  if (in.remaining() == 0) return;
  // Read into a local, so a failed read leaves the started record in place and not given.
  t_ai_object got{};
  if (!in.read_bytes(&got, sizeof got, "AI object record")) return;
  got.link = 0;
  m_record = got;
  m_given = true;
}

void t_ai_edit_record::write(t_bin_writer& out) const { out.write_bytes(&m_record, sizeof m_record); }

bool t_ai_edit_record::get(t_msg* msg) const {
  if (!msg || msg->size != sizeof(t_msg_ai_object)) return false;
  static_cast<t_msg_ai_object*>(msg)->object = m_record;
  return true;
}

bool t_ai_edit_record::set(t_msg* msg) {
  if (!msg || msg->size != sizeof(t_msg_ai_object)) return false;
  m_record = static_cast<const t_msg_ai_object*>(msg)->object;
  // As in read, a link value from outside is not kept.
  m_record.link = 0;
  m_given = true;
  // The texts end inside their fields, whatever was sent.
  m_record.Name[sizeof m_record.Name - 1] = 0;
  m_record.LinkName[sizeof m_record.LinkName - 1] = 0;
  m_record.Boss[sizeof m_record.Boss - 1] = 0;
  m_record.Script[sizeof m_record.Script - 1] = 0;
  return true;
}

std::string t_ai_edit_record::link_name() const { return FieldText(m_record.LinkName, sizeof m_record.LinkName); }
std::string t_ai_edit_record::script() const { return FieldText(m_record.Script, sizeof m_record.Script); }

void t_ai_edit_record::report_script(h_object& owner) const {
  const std::string file = script();
  if (file.empty()) return;
  const std::string head = owner.GetName() + ": script " + file + ": ";
  h_pdfile pd;
  if (pd.Load(file) == 0) {
    owner.Log(head + "cannot be read");
    return;
  }
  size_t orders = 0, blocks = 0;
  t_pd_handle handle;
  if (pd.FindBlock(ORDERS_BLOCK, nullptr, &handle)) {
    std::vector<std::string> statements;
    pd.ReadStatements(&*handle, &statements);
    orders = statements.size();
  }
  // Only top-level blocks count: _orders, _vars and two others, one with a child block, give 2.
  for (const t_pd_block& b : pd.Blocks())
    if (!b.parent && b.name != ORDERS_BLOCK && b.name != VARS_BLOCK) ++blocks;
  owner.Log(head + std::to_string(orders) + " orders, " + std::to_string(blocks) + " AI blocks");
}

}  // namespace outside
