// Small pieces the world tests share: a named object that only answers to its name, creation by
// spec through an object manager or through the program's own factory, and bin folders holding
// copies of built modules.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

#include "h_factory.h"
#include "h_object.h"
#include "i_objman.h"
#include "streams.h"
#include "t_bin_reader.h"
#include "t_msg.h"
#include "temp_dir.h"

namespace test_support {

// An object with a name and nothing else, for links that only need a target.
class t_named final : public h_object {
 public:
  t_named(i_objman* man, const std::string& name) : h_object(man, name, OF_CACHED) {}
};

// The creation bytes of a window ("i_window") linked to the three schedulers: its step, frame
// limit, limit in seconds, real-time flag and title, and its size when a width is given.
inline std::string window_record(float step, uint32_t frames, float seconds, uint32_t real_time,
                                 const std::string& title, uint32_t width = 0, uint32_t height = 0) {
  std::ostringstream out;
  WriteDword(out, 3);
  for (const char* link : {"i_generprior:generprior", "i_physprior:physprior", "i_timer:timer"}) WriteString(out, link);
  WriteFloat(out, step);
  WriteDword(out, frames);
  WriteFloat(out, seconds);
  WriteDword(out, real_time);
  WriteString(out, title);
  if (width) {
    WriteDword(out, width);
    WriteDword(out, height);
  }
  return out.str();
}

// The creation bytes of a renderer ("i_renderman") of a size, linked to the window, that writes
// its last frame to the snapshot path (empty: none).
inline std::string renderer_record(uint32_t width, uint32_t height, const std::string& snapshot = "") {
  std::ostringstream out;
  WriteDword(out, 1);
  WriteString(out, "i_window:window");
  WriteDword(out, width);
  WriteDword(out, height);
  WriteDword(out, 0);
  WriteString(out, snapshot);
  return out.str();
}

// Creates an object the way a cache record does: by spec, from creation bytes when given.
inline h_object* create(i_objman& man, const std::string& spec, const std::string* bytes = nullptr,
                        h_object* owner = nullptr, int32_t* result = nullptr) {
  t_bin_reader reader(bytes ? std::string_view(*bytes) : std::string_view());
  t_msg_create c(spec, owner, bytes ? &reader : nullptr, 1);
  const int32_t r = man.Message(MSG_CREATE, &c);
  if (result) *result = r;
  return c.created;
}

// Creates an object through this program's own factory, as a module makes its objects: by
// interface and instance, from creation bytes when any are given. What is made joins the
// manager's root group; null when the factory knows no such interface.
inline h_object* create_here(i_objman& man, const std::string& iface, const std::string& instance,
                             const std::string& bytes = "") {
  t_bin_reader reader(bytes);
  t_create_ctx ctx(instance, &man, nullptr, bytes.empty() ? nullptr : &reader);
  h_object* o = GetFactory()->Create(iface, &ctx);
  if (o) man.AddToGroup(o, nullptr);
  return o;
}

#ifdef CORE_BIN_DIR
// A fresh bin folder holding copies of the named modules of the build's bin folder.
inline std::string built_bin(std::initializer_list<const char*> modules) {
  const std::string bin = make_temp_dir("bin");
  for (const char* m : modules) copy_file(std::string(CORE_BIN_DIR) + "/" + m, bin + "/" + m);
  return bin;
}
#endif

#ifdef CORE_TEST_BIN_DIR
// A fresh bin folder holding the test unit module alone.
inline std::string unit_bin() {
  const std::string bin = make_temp_dir("bin");
  copy_file(std::string(CORE_TEST_BIN_DIR) + "/testunit.so", bin + "/testunit.so");
  return bin;
}
#endif

}  // namespace test_support
