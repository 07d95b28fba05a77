// The record an AI object of a mission keeps for the missions editor (executor, commander,
// observer): the 156-byte AI object record, exchanged whole by MSG_GET_EDIT and MSG_SET_EDIT and
// saved at the end of the object's creation record (a record made before it has none: the
// object then starts from its own name). A record that names a script has the script read when
// the world links.
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"
#include "t_bin_reader.h"
#include "t_bin_writer.h"
#include "t_map_records.h"

namespace outside {

class t_ai_edit_record {
 public:
  // The record of an object that was given none: its full name, the link to what it drives (may
  // be empty), middling leadership, experience and morale, side 0.
  void start(const std::string& full_name, const std::string& link_name);
  // The optional tail of a creation record.
  void read(t_bin_reader& in);
  void write(t_bin_writer& out) const;
  // MSG_GET_EDIT and MSG_SET_EDIT: false for a record of another size.
  bool get(t_msg* msg) const;
  bool set(t_msg* msg);

  const t_ai_object& record() const { return m_record; }
  // Whether a record was read or set (else the object runs on the one start made).
  bool given() const { return m_given; }
  std::string link_name() const;
  std::string script() const;
  // The record's side word (a commander's side); set_side replaces it.
  int32_t side() const { return m_record.Side; }
  void set_side(int32_t side) { m_record.Side = side; }

  // Reads the script the record names (a path from the game folder) and logs what it holds:
  // "<name>: script <file>: <n> orders, <m> AI blocks", or why it could not be read.
  void report_script(h_object& owner) const;

 private:
  t_ai_object m_record{};
  bool m_given = false;
};

}  // namespace outside
