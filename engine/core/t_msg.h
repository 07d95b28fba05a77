// Message records. Every message argument is a record derived from t_msg, or null.
// Payload words that can carry a pointer are pointer-sized; a record's size word is the size of
// its own record type, and receivers that check it compare it with sizeof of the type they expect.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

class h_object;
class i_objman;
class t_bin_reader;
class t_bin_writer;

struct t_msg {
  h_object* owner;  // the object on whose behalf the message is sent, or null
  uint32_t size;    // size of the whole record, the head included

  explicit t_msg(h_object* owner_ = nullptr, uint32_t size_ = sizeof(t_msg)) : owner(owner_), size(size_) {}
  t_msg(const t_msg&) = default;
  t_msg& operator=(const t_msg&) = default;
  virtual ~t_msg() = default;
};

// Head plus one or two payload words; the size word tells the one-word form from the two-word one.
struct t_msg_data : t_msg {
  uintptr_t word[2] = {0, 0};

  static constexpr uint32_t two_word_size();
  static constexpr uint32_t one_word_size();

  // The two-word form.
  t_msg_data(uintptr_t w0, uintptr_t w1, h_object* owner_ = nullptr);
  // The one-word form.
  static t_msg_data One(uintptr_t w0, h_object* owner_ = nullptr);
  // The one-word form carrying a 32-bit float (MSG_TICK).
  static t_msg_data Float(float value, h_object* owner_ = nullptr);

  // Size checks of receivers.
  bool HasWords(int n) const { return size >= (n >= 2 ? two_word_size() : one_word_size()); }
  float GetFloat(int i = 0) const {
    uint32_t bits = static_cast<uint32_t>(word[i]);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  void SetFloat(int i, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    word[i] = bits;
  }
  template <class T>
  T* Ptr(int i) const {
    return reinterpret_cast<T*>(word[i]);
  }
};

constexpr uint32_t t_msg_data::two_word_size() { return sizeof(t_msg_data); }
constexpr uint32_t t_msg_data::one_word_size() { return sizeof(t_msg_data) - sizeof(uintptr_t); }

inline t_msg_data::t_msg_data(uintptr_t w0, uintptr_t w1, h_object* owner_)
    : t_msg(owner_, two_word_size()), word{w0, w1} {}

inline t_msg_data t_msg_data::One(uintptr_t w0, h_object* owner_) {
  t_msg_data m(w0, 0, owner_);
  m.size = one_word_size();
  return m;
}

inline t_msg_data t_msg_data::Float(float value, h_object* owner_) {
  t_msg_data m = One(0, owner_);
  m.SetFloat(0, value);
  return m;
}

// The record as a t_msg_data with at least the given number of words, or null when it is absent
// or shorter (a receiver then returns 1 without acting).
inline t_msg_data* AsData(t_msg* msg, int words = 1) {
  if (!msg) return nullptr;
  uint32_t need = words >= 2 ? t_msg_data::two_word_size() : t_msg_data::one_word_size();
  return msg->size >= need ? static_cast<t_msg_data*>(msg) : nullptr;
}

// The record as the given record type when its size word is that type's size, else null.
template <class T>
T* AsRecord(t_msg* msg) {
  return msg && msg->size == sizeof(T) ? static_cast<T*>(msg) : nullptr;
}

// The writer of a MSG_SAVE record (its first word), to which the receiver appends its saved
// data; null when the record is absent, short or carries none: the receiver then returns 1
// without writing.
inline t_bin_writer* SaveWriter(t_msg* msg) {
  t_msg_data* data = AsData(msg, 1);
  return data && data->word[0] ? data->Ptr<t_bin_writer>(0) : nullptr;
}

// Argument of MSG_FILE_FOUND.
struct t_msg_file : t_msg {
  std::string name;  // the entry's name cut before its first '.'
  std::string path;  // the searched folder followed by the entry's name
  t_msg_file(std::string name_, std::string path_, h_object* owner_)
      : t_msg(owner_, sizeof(t_msg_file)), name(std::move(name_)), path(std::move(path_)) {}
};

// Argument of MSG_CREATE.
struct t_msg_create : t_msg {
  h_object* created = nullptr;     // out
  std::string spec;                // full name, optionally followed by group names
  uint8_t join_owner_group = 0;    // also join the group named after the owner
  t_bin_reader* reader = nullptr;  // the record's saved data alone, or null

  t_msg_create(std::string spec_, h_object* owner_, t_bin_reader* reader_, uint8_t join)
      : t_msg(owner_, sizeof(t_msg_create)), spec(std::move(spec_)), join_owner_group(join), reader(reader_) {}
};

// What a module factory and a class creator receive.
struct t_create_ctx : t_msg {
  std::string instance;            // the part of the spec between ':' and the next ','
  i_objman* objman = nullptr;      // the manager that creates the object: its owner
  t_bin_reader* reader = nullptr;  // the saved data alone, or null (h_object::LoadFields reads it)

  t_create_ctx(std::string instance_, i_objman* objman_, h_object* owner_, t_bin_reader* reader_)
      : t_msg(owner_, sizeof(t_create_ctx)), instance(std::move(instance_)), objman(objman_), reader(reader_) {}
};

// Argument of MSG_NET_PACKET: one received object packet. The payload pointer is valid only
// during the Message call; a receiver copies what it keeps.
struct t_msg_net_packet : t_msg {
  std::string object;             // full name of the object the packet is for
  const uint8_t* data = nullptr;  // the packet's payload bytes
  uint32_t data_size = 0;
  uint32_t sender = 0;      // the sending player's id, as the transport knows it
  std::string sender_name;  // and that player's name
  uint8_t from_host = 0;    // 1 when the transport's sender is the session's host
  t_msg_net_packet(std::string object_, const uint8_t* data_, uint32_t size_, h_object* owner_ = nullptr)
      : t_msg(owner_, sizeof(t_msg_net_packet)), object(std::move(object_)), data(data_), data_size(size_) {}
};

// Argument of MSG_NET_SENT: a send has completed.
struct t_msg_net_sent : t_msg {
  std::string object;  // full name of the object named in the completed send
  int32_t error = 0;   // 1 when the send failed, 0 when it succeeded
  t_msg_net_sent(std::string object_, int32_t error_, h_object* owner_ = nullptr)
      : t_msg(owner_, sizeof(t_msg_net_sent)), object(std::move(object_)), error(error_) {}
};
