#include "h_object.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "h_except.h"
#include "i_objman.h"
#include "t_field_list.h"

h_object::h_object(i_objman* owner, std::string name, uint32_t flags)
    : m_owner(owner), m_name(std::move(name)), m_flags(flags) {
  static const t_handler_entry table[] = {
      {MSG_LINK, Handler(&h_object::ResolveLinks), 0},  {MSG_SAVE, Handler(&h_object::SaveLinks), 0},
      {MSG_SET_MODE, Handler(&h_object::OnSetMode), 0}, {MSG_ENABLE, Handler(&h_object::OnEnable), 0},
      {MSG_DISABLE, Handler(&h_object::OnDisable), 0},
  };
  AddHandlers(table, std::size(table));
}

h_object::~h_object() = default;

int32_t h_object::Message(int32_t id, t_msg* msg) {
  if (id == MSG_DELETE) {
    delete this;
    return 0;
  }
  if (!m_handlers) return MSG_RESULT_UNHANDLED;
  auto it = std::lower_bound(m_handlers->begin(), m_handlers->end(), id,
                             [](const t_chain_entry& e, int32_t key) { return e.id < key; });
  if (it == m_handlers->end() || it->id != id) return MSG_RESULT_UNHANDLED;
  // Walk by index: a handler may add handlers to this object while the chain runs (the object
  // then holds a longer map; the one walked stays alive).
  size_t i = static_cast<size_t>(it - m_handlers->begin());
  int32_t result = 0;
  for (; i < m_handlers->size() && (*m_handlers)[i].id == id; ++i) {
    result = (this->*(*m_handlers)[i].handler)(msg);
    if (result == MSG_RESULT_STOP) return result;
  }
  return result;
}

void h_object::AddHandlers(const t_handler_entry* table, size_t count) {
  if (count) m_handlers = Extend(m_handlers.get(), table, count);
}

std::shared_ptr<const h_object::t_chain> h_object::Extend(const t_chain* parent, const t_handler_entry* table,
                                                          size_t count) {
  // A map is made once per distinct parent map and rows, and kept while the registry lives (the
  // program, or the module library whose code it points into); objects hold their own reference,
  // so one that outlives the registry keeps its map. Objects of one class share one.
  struct t_registry {
    std::mutex lock;
    std::string key;  // the parent and the rows' bytes (id, handler, placement; no padding)
    std::unordered_map<std::string, std::shared_ptr<const t_chain>> maps;
  };
  static t_registry registry;
  std::lock_guard<std::mutex> guard(registry.lock);
  std::string& key = registry.key;
  key.assign(reinterpret_cast<const char*>(&parent), sizeof parent);
  for (size_t r = 0; r < count; ++r) {
    key.append(reinterpret_cast<const char*>(&table[r].id), sizeof table[r].id);
    key.append(reinterpret_cast<const char*>(&table[r].handler), sizeof table[r].handler);
    key.push_back(static_cast<char>(table[r].at_front));
  }
  auto found = registry.maps.find(key);
  if (found != registry.maps.end()) return found->second;
  auto chain = std::make_shared<t_chain>();
  if (parent) *chain = *parent;
  for (size_t r = 0; r < count; ++r) {
    const t_handler_entry& row = table[r];
    auto lo = std::lower_bound(chain->begin(), chain->end(), row.id,
                               [](const t_chain_entry& e, int32_t k) { return e.id < k; });
    auto pos = lo;
    if (!row.at_front)
      pos = std::upper_bound(lo, chain->end(), row.id, [](int32_t k, const t_chain_entry& e) { return k < e.id; });
    chain->insert(pos, t_chain_entry{row.id, row.handler});
  }
  chain->shrink_to_fit();
  return registry.maps.emplace(key, std::move(chain)).first->second;
}

void h_object::AddLinks(const t_link* table, size_t count) { m_links.insert(m_links.end(), table, table + count); }

int32_t h_object::ResolveLinks(t_msg*) {
  int32_t result = 0;
  // Before any member changes: holders of what they read through link members look again.
  if (!m_links.empty()) m_owner->CountLinks();
  for (t_link& link : m_links) {
    h_object* found = nullptr;
    result = m_owner->FindObject(link.target, &found);
    if (result != 0) found = nullptr;
    if (link.assign) link.assign(link.member, found);
    if (result != 0 && (link.flags & LF_CRITICAL)) {
      m_links_resolved = 0;
      throw errors::h_except_sync(errors::ERR_LINK);
    }
  }
  m_links_resolved = 1;
  return result;
}

int32_t h_object::SaveLinks(t_msg* msg) {
  t_bin_writer* out = SaveWriter(msg);
  if (!out) return 1;
  out->write_u32(static_cast<uint32_t>(m_links.size()));
  for (const t_link& link : m_links) out->write_string(link.target);
  t_field_list fields;
  DescribeFields(fields);
  fields.write(*out);
  return 0;
}

void h_object::DescribeFields(t_field_list&) {}

bool h_object::LoadFields(t_create_ctx* ctx) {
  if (!ctx || !ctx->reader) return false;
  t_field_list fields;
  DescribeFields(fields);
  fields.read(*ctx->reader);
  return true;
}

int32_t h_object::Log(const std::string& text) { return m_owner->Log(text, this, 0); }

int32_t h_object::OnSetMode(t_msg* msg) {
  // A null or short record carries no mode word: refuse it instead of reading past it.
  t_msg_data* data = AsData(msg, 1);
  if (!data) return 1;
  m_mode = static_cast<uint32_t>(data->word[0]);
  return 0;
}

int32_t h_object::OnEnable(t_msg*) { return ++m_activation < 0 ? 1 : 0; }

int32_t h_object::OnDisable(t_msg*) { return --m_activation < 0 ? 1 : 0; }
