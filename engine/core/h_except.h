// The exception family of errors that reach the user, with their codes.
#pragma once

#include <cstdint>
#include <string>

namespace errors {

// The constructors below take the code as a plain int32_t, so GetCode may return a value outside
// this list.
enum t_error_code : int32_t {
  ERR_UNKNOWN = 0,
  ERR_VIDEO_MODE = 1,
  ERR_CARD_FEATURES = 2,
  ERR_TEXTURE = 3,
  ERR_MESH = 4,
  ERR_SHADER = 5,
  ERR_RESET_DEVICE = 6,
  ERR_LINK = 7,
  ERR_RUN = 8,
  ERR_NET = 9,
  ERR_FIND_OBJECT = 10,
  ERR_LEVEL = 11,
  ERR_LEVEL_CRC = 12,
  ERR_SOUND = 13,
  ERR_INTERFACE = 14,
  ERR_USER_PROFILE = 15,
  ERR_UNKNOWN_CODE = 16,
};

// Base of the family. Deliberately not derived from std::exception: a catch of the standard
// exception class must not catch it.
class h_except {
 public:
  h_except() : m_text("critical failure"), m_code(ERR_UNKNOWN) {}
  // The h_objman constructor rebuilds a caught exception through this, from text and code alone,
  // because the original may belong to a module about to be unloaded; the derived type is lost.
  h_except(std::string text, int32_t code) : m_text(std::move(text)), m_code(code) {}
  h_except(const h_except&) = default;
  h_except& operator=(const h_except&) = default;
  virtual ~h_except() = default;

  // The reference is valid only while the exception object lives.
  const std::string& GetText() const { return m_text; }
  int32_t GetCode() const { return m_code; }

 private:
  std::string m_text;
  int32_t m_code;
};

// Thrown by h_object::ResolveLinks with ERR_LINK when a critical link finds no object; the links
// after it stay unresolved.
class h_except_sync : public h_except {
 public:
  explicit h_except_sync(int32_t code) : h_except("sync failure", code) {}
};

// h_objman::OnRun throws it with ERR_FIND_OBJECT when there is no start object, and in place of a
// t_result escaping that object's MSG_RUN.
class h_except_object : public h_except {
 public:
  explicit h_except_object(int32_t code) : h_except("unable to find any object", code) {}
};

class h_except_gener : public h_except {
 public:
  explicit h_except_gener(int32_t code) : h_except("unable to generate level", code) {}
};

class h_except_run : public h_except {
 public:
  explicit h_except_run(int32_t code) : h_except("unable to run program", code) {}
};

class h_except_sound : public h_except {
 public:
  explicit h_except_sound(int32_t code) : h_except("unable to initialize sound", code) {}
};

class h_except_network : public h_except {
 public:
  explicit h_except_network(int32_t code) : h_except("unable init network", code) {}
};

}  // namespace errors
