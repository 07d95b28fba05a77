// The object world of a benchmark program: an object manager over a bin folder in the run's
// scratch folder, and the objects made in it by name through the factories of the objects the
// program links, as a level's recipe makes them.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "bench_scratch.h"
#include "h_factory.h"
#include "h_objman.h"
#include "t_bin_reader.h"

namespace bench {

// The name of member i of a fleet made by the generation-th call of a benchmark's fleet maker
// ("<prefix><generation>_<i>"), so that no two fleets of one program share a name.
inline std::string FleetName(const char* prefix, int generation, int i) {
  std::string name = prefix;
  name += std::to_string(generation);
  name += '_';
  name += std::to_string(i);
  return name;
}

class t_objects {
 public:
  t_objects() : m_bin(ScratchFolder("bin")) {
    std::filesystem::create_directories(m_bin);
    man = std::make_unique<h_objman>("", m_bin);
  }

  // An object of the interface made by its factory under the instance name, from the bytes of a
  // creation record when given, and listed in the manager.
  h_object* Create(const std::string& iface, const std::string& instance, const std::string* record = nullptr) {
    t_bin_reader reader(record ? std::string_view(*record) : std::string_view());
    t_create_ctx ctx(instance, man.get(), nullptr, record ? &reader : nullptr);
    h_object* o = GetFactory()->Create(iface, &ctx);
    if (o) man->AddToGroup(o, nullptr);
    return o;
  }
  // The same from the bytes of a creation record; empty bytes make the object without one.
  h_object* Create(const std::string& iface, const std::string& instance, const std::string& bytes) {
    return Create(iface, instance, bytes.empty() ? nullptr : &bytes);
  }
  // An object that answers to its full name ("i_explgen:explgen") and does nothing: the target
  // of a link whose work is not what is measured.
  h_object* Name(const std::string& full_name) {
    auto* o = new h_object(man.get(), full_name, OF_CACHED);
    man->AddToGroup(o, nullptr);
    return o;
  }
  h_object* Find(const std::string& name) {
    h_object* o = nullptr;
    man->FindObject(name, &o);
    return o;
  }

  std::unique_ptr<h_objman> man;

 private:
  std::string m_bin;
};

}  // namespace bench
