/*
 * Keeps a map from class name to creator and live count. Static initializers fill it through
 * Register; Create then refuses a class whose count is not 0, so whoever destroys a single
 * instance must lower its count again.
 */
#include "h_factory.h"

#include "h_object.h"

namespace {
// The concrete factory: the protected destructor of h_factory keeps callers from deleting it.
class t_module_factory final : public h_factory {
 public:
  ~t_module_factory() = default;
};
}  // namespace

h_object* h_factory::Create(const std::string& name, t_create_ctx* ctx) {
  auto it = m_classes.find(name);
  if (it == m_classes.end() || it->second.count != 0) return nullptr;
  h_object* object = it->second.creator(ctx);
  // Counted only after the creator succeeds: a null result leaves the class creatable.
  if (object && (object->GetFlags() & OF_SINGLE)) IncCount(name);
  return object;
}

int32_t h_factory::Register(const std::string& name, t_creator creator) {
  // emplace keeps the first creator; a duplicate name returns 0 and changes nothing.
  return m_classes.emplace(name, t_entry{creator, 0}).second ? 1 : 0;
}

int32_t h_factory::Unregister(const std::string& name) { return m_classes.erase(name) ? 1 : 0; }

int32_t h_factory::IncCount(const std::string& name) {
  auto it = m_classes.find(name);
  if (it == m_classes.end()) return 0;
  // Since 0 means an unknown name, h_objman probes with this and then undoes it: 1 goes to 2, and
  // two DecCount calls reach 0.
  return ++it->second.count;
}

int32_t h_factory::DecCount(const std::string& name) {
  auto it = m_classes.find(name);
  if (it == m_classes.end() || it->second.count == 0) return 0;
  return --it->second.count;
}

int32_t h_factory::Enum(int32_t index, std::string* name) {
  if (!name) return static_cast<int32_t>(m_classes.size());
  name->clear();
  if (index < 0 || static_cast<size_t>(index) >= m_classes.size()) return 0;
  auto it = std::next(m_classes.begin(), index);
  if (it->second.count != 0) return 0;
  *name = it->first;
  return 1;
}

extern "C" h_factory* GetFactory() {
  // A function-local static is ready even for registrations running during static initialization.
  static t_module_factory factory;
  return &factory;
}
