/*
 * Reads and writes user profiles, files that hold user information and controls. The object holds
 * one profile at a time in m_path, m_user and m_controls, which the calls share. Getters by number
 * select the path and read the file again, while setters by number go through update, which locks,
 * reads, changes and writes back. load_profile and save_profile take a path instead of a number.
 */
#include "h_cfguser.h"

#include "file_lock.h"
#include "h_factory.h"
#include "h_prop_dialog.h"
#include "i_env.h"
#include "i_resman.h"
#include "key_names.h"
#include "pd_text.h"
#include "t_field_list.h"

namespace {

h_object* CreateCfguser(t_create_ctx* ctx) { return new h_cfguser(ctx); }

}  // namespace

REGISTER_CLASS("i_cfguser", CreateCfguser);

h_cfguser::h_cfguser(t_create_ctx* ctx) : i_cfguser(ctx->objman, "i_cfguser:" + ctx->instance, OF_CACHED) {
  for (const t_key_name& k : key_names()) m_key_names.emplace(k.code, k.name);
  LoadFields(ctx);
  const t_link links[] = {
      Link(m_resman_name, &m_resman, LF_CRITICAL),
      Link(m_env_name, &m_env, LF_CRITICAL),
  };
  AddLinks(links, std::size(links));
  static const t_handler_entry table[] = {
      {MSG_RUN, Handler(&h_cfguser::OnRun), 0},
      {MSG_EDIT, Handler(&h_cfguser::OnEdit), 0},
      {MSG_LINK, Handler(&h_cfguser::OnLink), 0},
  };
  AddHandlers(table, std::size(table));
}

h_cfguser::~h_cfguser() = default;

// The link names (resource provider, environment), then the profile name.
void h_cfguser::DescribeFields(t_field_list& f) {
  f.links({&m_resman_name, &m_env_name}).str("user profile", m_profile);
}

int32_t h_cfguser::OnRun(t_msg*) { return 0; }

int32_t h_cfguser::OnEdit(t_msg* msg) {
  t_prop_item items[] = {{PT_STRING, &m_profile, "User profile"}};
  return EditProperties(this, msg, items, std::size(items));
}

int32_t h_cfguser::OnLink(t_msg*) {
  if (!m_env || m_loaded) return 0;
  const t_env_params* params = m_env->get_params();
  if (!params) return 0;
  // The profile is a file name in the data folder; a stored name that would lead elsewhere is
  // not followed.
  if (!pd_text::plain_name(m_profile)) {
    Log("i_cfguser: the profile name \"" + m_profile + "\" is not a plain file name; \"user_0\" is used");
    m_profile = "user_0";
  }
  m_path = params->data_folder + "\\" + m_profile + ".pd";
  read_profile();
  m_loaded = 1;
  return 0;
}

// A number keeps its whole decimal text, however long.
std::string h_cfguser::profile_of(int32_t number) {
  // Number 100 stands for the name without a number: 100 gives "user_", 7 gives "user_7".
  return number == 100 ? std::string("user_") : "user_" + std::to_string(number);
}

std::string h_cfguser::base_name(const std::string& name) {
  // The longer suffixes come first because "fire_stop_1" also contains "_1", which would leave
  // "fire_stop" instead of "fire". A name with none of the four gives an empty string.
  for (const char* suffix : {"_stop_1", "_stop_0", "_1", "_0"}) {
    const size_t at = name.find(suffix);
    if (at != std::string::npos) return name.substr(0, at);
  }
  return {};
}

void h_cfguser::select(int32_t number) {
  m_profile = profile_of(number);
  const t_env_params* params = m_env ? m_env->get_params() : nullptr;
  // Without an environment the path becomes empty, so the path of an earlier profile is not kept.
  m_path = params ? params->data_folder + "\\" + m_profile + ".pd" : std::string();
}

bool h_cfguser::load_for_set(int32_t number) {
  select(number);
  // Both sections go back to their defaults before the read, so values of the profile held before
  // cannot end up in this one.
  m_user = t_user_info{};
  m_controls = t_controls{};
  return read_profile();
}

template <class F>
int32_t h_cfguser::update(int32_t number, F change) {
  // The lock is taken on m_path, so the profile must be selected before it; load_for_set then
  // selects the same number again.
  select(number);
  // Held from the read to the rename: another process's set of the other section is kept.
  plat::t_file_lock lock(m_path);
  if (!load_for_set(number)) {
    Refuse("cannot be read whole: it is left as it was");
    return 1;
  }
  const int32_t result = change();
  // A change that returns nonzero leaves the file as it was. The lock is still held during the
  // write and goes when the function returns.
  if (result == 0) write_profile();
  return result;
}

// ---- the interface ----------------------------------------------------------------------------

template <class T>
int32_t h_cfguser::get_section(int32_t number, const T& section, T* out) {
  select(number);
  // The section parameter refers to m_user or m_controls, so it shows what this read has just
  // loaded.
  read_profile();
  if (!out) return 1;
  *out = section;
  return 0;
}

template <class T>
int32_t h_cfguser::set_section(int32_t number, T& section, const T* in) {
  // A null input still selects the profile, but nothing is read or written.
  if (!in) {
    select(number);
    return 1;
  }
  return update(number, [&] {
    section = *in;
    return 0;
  });
}

int32_t h_cfguser::get_user(int32_t number, t_user_info* out) { return get_section(number, m_user, out); }

int32_t h_cfguser::set_user(int32_t number, const t_user_info* in) { return set_section(number, m_user, in); }

int32_t h_cfguser::get_controls(int32_t number, t_controls* out) { return get_section(number, m_controls, out); }

int32_t h_cfguser::set_controls(int32_t number, const t_controls* in) { return set_section(number, m_controls, in); }

int32_t h_cfguser::load_profile(const std::string* path, t_user_info* user, t_controls* controls) {
  if (!path) return 1;
  m_path = *path;
  read_profile();
  if (user) *user = m_user;
  if (!controls) return 1;
  *controls = m_controls;
  return user ? 0 : 1;
}

int32_t h_cfguser::get_profile(int32_t number, t_user_info* user, t_controls* controls) {
  select(number);
  read_profile();
  if (user) *user = m_user;
  if (!controls) return 1;
  *controls = m_controls;
  return user ? 0 : 1;
}

// Writes without reading the file first, since both sections must be given. If one is null, the
// other is kept in memory, the result is 1 and the file is not written.
int32_t h_cfguser::save_profile(const std::string* path, const t_user_info* user, const t_controls* controls) {
  if (!path) return 1;
  m_path = *path;
  if (user) m_user = *user;
  if (!controls) return 1;
  m_controls = *controls;
  if (!user) return 1;
  write_profile();
  return 0;
}

int32_t h_cfguser::set_profile(int32_t number, const t_user_info* user, const t_controls* controls) {
  // With one pointer null the lambda returns 1, so update does not write, though the section that
  // was given has already replaced the loaded one in memory.
  return update(number, [&] {
    if (user) m_user = *user;
    if (!controls) return 1;
    m_controls = *controls;
    return user ? 0 : 1;
  });
}
