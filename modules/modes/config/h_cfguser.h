// The user-profile service: holds one profile in memory, reads it from and writes it to a
// profile file of the environment's data folder ("user_" + number + ".pd"), and hands it to the
// main menu.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "i_cfguser.h"

class i_env;
class i_resman;
class h_pdfile;
struct t_pd_block;

class h_cfguser final : public i_cfguser {
 public:
  explicit h_cfguser(t_create_ctx* ctx);
  ~h_cfguser() override;

  int32_t get_user(int32_t number, t_user_info* out) override;
  int32_t set_user(int32_t number, const t_user_info* in) override;
  int32_t get_controls(int32_t number, t_controls* out) override;
  int32_t set_controls(int32_t number, const t_controls* in) override;
  int32_t load_profile(const std::string* path, t_user_info* user, t_controls* controls) override;
  int32_t get_profile(int32_t number, t_user_info* user, t_controls* controls) override;
  int32_t save_profile(const std::string* path, const t_user_info* user, const t_controls* controls) override;
  int32_t set_profile(int32_t number, const t_user_info* user, const t_controls* controls) override;

  // The profile name of a number: "user_" + the number in decimal; "user_" alone for 100.
  static std::string profile_of(int32_t number);
  // The base name of an action: the text before the first of "_stop_1", "_stop_0", "_1", "_0"
  // (tried in that order) that the name holds; empty when it holds none.
  static std::string base_name(const std::string& name);

  // The profile file (profile_file.cpp). read_profile is false when the file is there but could
  // not be read whole; a failed write is reported.
  bool read_profile();
  void write_profile();
  // Logs and notices "i_cfguser: the profile <path> <why>".
  void Refuse(const std::string& why);
  void write_binding(std::string& out, const t_key_binding& binding) const;

  const std::string& profile_name() const { return m_profile; }
  const std::string& file_path() const { return m_path; }
  const t_user_info& user() const { return m_user; }
  const t_controls& controls() const { return m_controls; }

 protected:
  void DescribeFields(t_field_list& fields) override;

 private:
  // Moves the service to the profile of the number: its name and path.
  void select(int32_t number);
  // Before a numbered set: the profile's own file replaces what is in memory; without one both
  // sections start empty, so no other profile's section is written into it.
  // False when the profile is there but could not be read whole.
  bool load_for_set(int32_t number);
  // The numbered set's read-modify-write: under the profile's lock (file_lock.h), the profile
  // read, changed by `change` and written; a profile that could not be read is reported and
  // left as it was (result 1).
  template <class F>
  int32_t update(int32_t number, F change);
  // The numbered get and set of one section of the profile (m_user or m_controls): the profile
  // read and the section copied out; or the profile read, the section replaced and written back.
  // Without a record only the profile is selected, and 1 is returned.
  template <class T>
  int32_t get_section(int32_t number, const T& section, T* out);
  template <class T>
  int32_t set_section(int32_t number, T& section, const T* in);
  void read_seat(h_pdfile& file, const t_pd_block* seat, t_seat_list& list);
  int32_t OnRun(t_msg* msg);
  int32_t OnEdit(t_msg* msg);
  int32_t OnLink(t_msg* msg);

  std::string m_resman_name = "i_resman:resman";
  std::string m_env_name = "i_env:env";
  i_resman* m_resman = nullptr;
  i_env* m_env = nullptr;

  std::string m_profile = "user_0";
  std::string m_path;
  uint32_t m_loaded = 0;
  t_user_info m_user;
  t_controls m_controls;
  t_key_group m_scratch;  // the group being read
  std::string m_base;     // its base name
  std::map<int32_t, std::string> m_key_names;
};
