/*
 * Keeps one configuration record in memory and serves reads from it, with a file behind it.
 * Linking prepares the service: it builds the file path from the environment's data folder, lists
 * the display modes and reads the file. After that a getter copies a section out and a setter
 * replaces it and writes the file; both return 1 for a null pointer. Running the mode opens the
 * configurator dialog over the same object.
 */
#include "h_cfgmode.h"

#include "core_result.h"
#include "display_modes.h"
#include "h_factory.h"
#include "h_prop_dialog.h"
#include "i_env.h"
#include "i_resman.h"
#include "pd_text.h"
#include "t_field_list.h"

namespace {

h_object* CreateCfgmode(t_create_ctx* ctx) { return new h_cfgmode(ctx); }

// One section of get_config and set_config: served when its pointer is given, else the result
// becomes 1.
template <class T>
void Copy(T* out, const T& section, int32_t& result) {
  if (out)
    *out = section;
  else
    result = 1;
}
// The record changes in memory at once; set_config decides from the result whether it also goes to
// the file.
template <class T>
void Store(const T* in, T& section, int32_t& result) {
  if (in)
    section = *in;
  else
    result = 1;
}

}  // namespace

REGISTER_CLASS("i_cfgmode", CreateCfgmode);

h_cfgmode::h_cfgmode(t_create_ctx* ctx) : i_cfgmode(ctx->objman, "i_cfgmode:" + ctx->instance, OF_CACHED) {
  // Defaults come before LoadFields, because set_defaults also resets the profile name and would
  // wipe out a loaded one.
  set_defaults();
  LoadFields(ctx);
  const t_link links[] = {
      Link(m_resman_name, &m_resman, LF_CRITICAL),
      Link(m_env_name, &m_env, LF_CRITICAL),
      Link(m_autodetect_name, &m_autodetect),
  };
  AddLinks(links, std::size(links));
  static const t_handler_entry table[] = {
      {MSG_RUN, Handler(&h_cfgmode::OnRun), 0},
      {MSG_EDIT, Handler(&h_cfgmode::OnEdit), 0},
      {MSG_LINK, Handler(&h_cfgmode::OnLink), 0},
  };
  AddHandlers(table, std::size(table));
}

h_cfgmode::~h_cfgmode() = default;

void h_cfgmode::set_defaults() {
  m_profile = "config";
  m_group = 0;
  m_config.video = t_cfg_video{};
  m_config.effects = t_cfg_effects{};
  m_config.sound = t_cfg_sound{};
  m_config.realism = t_cfg_realism{};
  m_config.port = 0;
  m_format_names.clear();
  for (const t_format_name& f : format_names()) m_format_names.emplace(f.format, f.name);
  m_path.clear();
}

// The link names, then the profile name; MSG_SAVE writes the same.
void h_cfgmode::DescribeFields(t_field_list& f) {
  f.links({&m_resman_name, &m_env_name, &m_autodetect_name}).str("config profile", m_profile);
}

// The configurator: the dialog runs modally over this record and returns when it closes.
int32_t h_cfgmode::OnRun(t_msg*) {
  // The context has to be set before Run, since Run returns only once the dialog has closed.
  m_dialog.set_context(m_owner, m_resman, this);
  m_dialog.Run(CONFIG_DIALOG_TEMPLATE, m_resman, nullptr, 0);
  return 0;
}

int32_t h_cfgmode::OnEdit(t_msg* msg) {
  t_prop_item items[] = {{PT_STRING, &m_profile, "Config profile"}};
  return EditProperties(this, msg, items, std::size(items));
}

int32_t h_cfgmode::OnLink(t_msg*) {
  // Messages that come before the environment is linked are ignored with 0, and m_linked lets the
  // work complete only once, so a later message does not reread the file over changed settings.
  if (!m_env || m_linked) return 0;
  const t_env_params* params = m_env->get_params();
  if (!params) return 0;
  // The profile is a file name in the data folder; a stored name that would lead elsewhere is
  // not followed.
  if (!pd_text::plain_name(m_profile)) {
    Log("i_cfgmode: the profile name \"" + m_profile + "\" is not a plain file name; \"config\" is used");
    m_profile = "config";
  }
  m_path = params->data_folder + "\\" + m_profile + ".pd";
  // Without graphics this throws, so the file is not read and m_linked stays 0; another link
  // message would start again from the top.
  enum_display_modes();
  read_config();
  m_linked = 1;
  return 0;
}

void h_cfgmode::enum_display_modes() {
  if (!enumerate_display_modes(m_adapters, m_modes)) throw core::RES_FAIL;
}

// ---- the interface ----------------------------------------------------------------------------

int32_t h_cfgmode::get_video(t_cfg_video* out) {
  if (!out) return 1;
  *out = m_config.video;
  return 0;
}

int32_t h_cfgmode::set_video(const t_cfg_video* in) {
  if (!in) return 1;
  // The record is replaced first because write_config takes no argument and works from the
  // object's own state. It returns nothing, so the 0 below means only that the section was
  // accepted.
  m_config.video = *in;
  write_config();
  return 0;
}

int32_t h_cfgmode::get_effects(t_cfg_effects* out) {
  if (!out) return 1;
  *out = m_config.effects;
  return 0;
}

int32_t h_cfgmode::set_effects(const t_cfg_effects* in) {
  if (!in) return 1;
  m_config.effects = *in;
  write_config();
  return 0;
}

int32_t h_cfgmode::get_texture_groups(std::vector<t_texture_group>* out) {
  if (!out) return 1;
  *out = m_config.texture_groups;
  return 0;
}

int32_t h_cfgmode::set_texture_groups(const std::vector<t_texture_group>* in) {
  if (!in) return 1;
  m_config.texture_groups = *in;
  write_config();
  return 0;
}

int32_t h_cfgmode::get_sound(t_cfg_sound* out) {
  if (!out) return 1;
  *out = m_config.sound;
  return 0;
}

int32_t h_cfgmode::set_sound(const t_cfg_sound* in) {
  if (!in) return 1;
  m_config.sound = *in;
  write_config();
  return 0;
}

// Sections are independent: with only sound null, the other four sections and the port are still
// filled and the result is 1.
int32_t h_cfgmode::get_config(t_cfg_video* video, t_cfg_effects* effects, std::vector<t_texture_group>* groups,
                              t_cfg_sound* sound, t_cfg_realism* realism, uint32_t* port) {
  int32_t result = 0;
  Copy(video, m_config.video, result);
  Copy(effects, m_config.effects, result);
  Copy(groups, m_config.texture_groups, result);
  Copy(sound, m_config.sound, result);
  Copy(realism, m_config.realism, result);
  if (!port) return 1;
  *port = m_config.port;
  return result;
}

// A null pointer makes the result 1 and keeps the file from being written, yet the sections that
// were given stay changed in memory. With only groups null, video, effects, sound, realism and
// port take the new values and write_config is not called.
int32_t h_cfgmode::set_config(const t_cfg_video* video, const t_cfg_effects* effects,
                              const std::vector<t_texture_group>* groups, const t_cfg_sound* sound,
                              const t_cfg_realism* realism, const uint32_t* port) {
  int32_t result = 0;
  Store(video, m_config.video, result);
  Store(effects, m_config.effects, result);
  Store(groups, m_config.texture_groups, result);
  Store(sound, m_config.sound, result);
  Store(realism, m_config.realism, result);
  if (!port) return 1;
  m_config.port = *port;
  if (result == 0) write_config();
  return result;
}

// Copies the list built by enum_display_modes; the adapter is not asked again here.
int32_t h_cfgmode::get_display_modes(std::vector<t_display_mode>* out) {
  if (!out) return 1;
  *out = m_modes;
  return 0;
}

int32_t h_cfgmode::get_realism(t_cfg_realism* out) {
  if (!out) return 1;
  *out = m_config.realism;
  return 0;
}

int32_t h_cfgmode::set_realism(const t_cfg_realism* in) {
  if (!in) return 1;
  m_config.realism = *in;
  write_config();
  return 0;
}

int32_t h_cfgmode::get_port(uint32_t* out) {
  if (!out) return 1;
  *out = m_config.port;
  return 0;
}

int32_t h_cfgmode::set_port(const uint32_t* in) {
  if (!in) return 1;
  // The port belongs to the same record as the sections, so changing it rewrites the whole file.
  m_config.port = *in;
  write_config();
  return 0;
}
