// The configuration service and configurator mode: keeps t_config in the configuration file of
// the environment's data folder (profile name + ".pd"), reading it once when linked and
// rewriting it whole after every change; enumerates the adapter's display modes.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "h_config_dialog.h"
#include "i_cfgmode.h"

class i_env;
class i_resman;
class h_pdfile;

class h_cfgmode final : public i_cfgmode {
 public:
  explicit h_cfgmode(t_create_ctx* ctx);
  ~h_cfgmode() override;

  int32_t get_video(t_cfg_video* out) override;
  int32_t set_video(const t_cfg_video* in) override;
  int32_t get_effects(t_cfg_effects* out) override;
  int32_t set_effects(const t_cfg_effects* in) override;
  int32_t get_texture_groups(std::vector<t_texture_group>* out) override;
  int32_t set_texture_groups(const std::vector<t_texture_group>* in) override;
  int32_t get_sound(t_cfg_sound* out) override;
  int32_t set_sound(const t_cfg_sound* in) override;
  int32_t get_config(t_cfg_video* video, t_cfg_effects* effects, std::vector<t_texture_group>* groups,
                     t_cfg_sound* sound, t_cfg_realism* realism, uint32_t* port) override;
  int32_t set_config(const t_cfg_video* video, const t_cfg_effects* effects, const std::vector<t_texture_group>* groups,
                     const t_cfg_sound* sound, const t_cfg_realism* realism, const uint32_t* port) override;
  int32_t get_display_modes(std::vector<t_display_mode>* out) override;
  int32_t get_realism(t_cfg_realism* out) override;
  int32_t set_realism(const t_cfg_realism* in) override;
  int32_t get_port(uint32_t* out) override;
  int32_t set_port(const uint32_t* in) override;

  // The configuration file (config_file.cpp).
  void write_config();
  void read_config();
  void write_texture_group(std::string& out, const t_texture_group& group) const;
  void read_texture_group(h_pdfile& file, const std::string& statement);

  // Fills the adapter and display-mode lists; throws core::t_result RES_FAIL without graphics.
  void enum_display_modes();

  // The configurator's rows of the current group (config_rows.cpp): the record shown as texts
  // with their editors' kinds and choices, and the texts parsed back.
  void config_to_texts();
  void texts_to_config();
  // How many rows of the current group can be edited.
  uint32_t group_row_count() const;
  uint32_t current_group() const { return m_group; }
  void set_current_group(uint32_t group) { m_group = group; }
  h_object* autodetect() const { return m_autodetect; }
  h_config_dialog& dialog() { return m_dialog; }
  std::string row_texts[CONFIG_ROW_COUNT];
  t_row_kind row_kinds[CONFIG_ROW_COUNT] = {};
  std::list<std::string> row_choices[CONFIG_ROW_COUNT];

  const std::string& profile_name() const { return m_profile; }
  const std::string& file_path() const { return m_path; }
  const std::vector<std::string>& adapters() const { return m_adapters; }
  const t_config& config() const { return m_config; }
  // How many times the file has been written.
  uint32_t writes() const { return m_writes; }

 protected:
  void DescribeFields(t_field_list& fields) override;

 private:
  void set_defaults();
  int32_t OnRun(t_msg* msg);
  int32_t OnEdit(t_msg* msg);
  int32_t OnLink(t_msg* msg);

  std::string m_resman_name = "i_resman:resman";
  std::string m_env_name = "i_env:env";
  std::string m_autodetect_name = "i_autodetect:autodetect";
  i_resman* m_resman = nullptr;
  i_env* m_env = nullptr;
  h_object* m_autodetect = nullptr;

  std::string m_profile = "config";
  std::string m_path;
  uint32_t m_linked = 0;
  uint32_t m_group = 0;  // the configurator's current group
  t_config m_config;
  std::vector<std::string> m_adapters;
  std::vector<t_display_mode> m_modes;
  std::map<uint32_t, std::string> m_format_names;
  uint32_t m_writes = 0;
  h_config_dialog m_dialog;
};
