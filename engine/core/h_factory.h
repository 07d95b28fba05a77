// A module's registry of creatable classes, with the live-instance counts of OF_SINGLE classes.
// Every module library carries one, returned by its only export, GetFactory.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class h_object;
struct t_create_ctx;

// Allocates an object and runs its constructor with the context; null when it cannot.
using t_creator = h_object* (*)(t_create_ctx* ctx);

// The factory is reached across module boundaries only through these virtual operations, so
// each module's own code serves its own classes. It is never deleted through this interface.
class h_factory {
 public:
  h_factory() = default;
  h_factory(const h_factory&) = delete;
  h_factory& operator=(const h_factory&) = delete;

  virtual h_object* Create(const std::string& name, t_create_ctx* ctx);
  virtual int32_t Register(const std::string& name, t_creator creator);
  virtual int32_t Unregister(const std::string& name);
  virtual int32_t IncCount(const std::string& name);
  virtual int32_t DecCount(const std::string& name);
  // With a null string: the number of registered classes. Otherwise the class at the index in
  // name order, when its count is 0 (1); 0 past the end or for a live single instance.
  virtual int32_t Enum(int32_t index, std::string* name);

 protected:
  ~h_factory() = default;

 private:
  struct t_entry {
    t_creator creator;
    int32_t count;
  };
  std::map<std::string, t_entry> m_classes;
};

#define CORE_EXPORT __attribute__((visibility("default")))

// The module's factory: constructed on first use, destroyed when the module is unloaded.
extern "C" CORE_EXPORT h_factory* GetFactory();

// Registers a class with the module's factory from a static initializer.
#define CORE_REGISTER_PASTE2(a, b) a##b
#define CORE_REGISTER_PASTE(a, b) CORE_REGISTER_PASTE2(a, b)
#define REGISTER_CLASS(interface_name, creator)                                           \
  [[maybe_unused]] static const int32_t CORE_REGISTER_PASTE(s_registered_, __COUNTER__) = \
      GetFactory()->Register(interface_name, creator)
