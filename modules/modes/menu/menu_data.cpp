// The menu's data sets: the mission blocks of the description file, the brief pictures, the
// users and their profiles, and a network game's vehicles with their crew seats.
#include <algorithm>
#include <cstdio>
#include <list>
#include <memory>
#include <string>

#include "gfx.h"
#include "h_menumode.h"
#include "h_objman.h"
#include "h_pdfile.h"
#include "i_aicommander.h"
#include "i_career.h"
#include "i_cfguser.h"
#include "i_controller.h"
#include "i_env.h"
#include "i_renderman.h"
#include "i_text.h"
#include "i_user.h"
#include "kernel.h"
#include "streams.h"
#include "utils.h"

// With no career object, or one that is not an i_career, all 32 bits are set and every mission
// counts as open.
uint32_t career_open_missions(h_object* career, const std::string& player) {
  auto* c = dynamic_cast<i_career*>(career);
  return c ? c->get_open_mask(player) : 0xFFFFFFFFu;
}
// The same fallback applies here: without a career every mission counts as done.
uint32_t career_done_missions(h_object* career, const std::string& player) {
  auto* c = dynamic_cast<i_career*>(career);
  return c ? c->get_done_mask(player) : 0xFFFFFFFFu;
}
void career_user_deleted(h_object* career, const std::string& player) {
  if (auto* c = dynamic_cast<i_career*>(career)) c->remove_player(player);
}

namespace {

bool CanRead(const std::string& path) {
  std::FILE* f = std::fopen(plat::native_path(path).c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// Gives null for a missing world, an empty name or a failed lookup. Callers can therefore pass the
// empty name that VehicleOf or CommanderOf may return.
h_object* FindIn(i_objman* world, const std::string& name) {
  h_object* found = nullptr;
  if (!world || name.empty() || world->FindObject(name, &found) != 0) return nullptr;
  return found;
}

// An executor that is null or no i_controller gives an empty name. Callers must not search for an
// empty vehicle name, or such executors would match it.
std::string VehicleOf(h_object* executor) {
  std::string name;
  if (auto* c = dynamic_cast<i_controller*>(executor)) c->get_vehicle_name(&name);
  return name;
}

std::string CommanderOf(h_object* executor) {
  std::string name;
  if (auto* c = dynamic_cast<i_controller*>(executor)) c->commander_name(name);
  return name;
}

}  // namespace

// ---- mission blocks ----

void h_menumode::load_mission_blocks() {
  // The current block and mission are pointers, so they are reset along with the blocks they may
  // point into.
  blocks.clear();
  current_block = nullptr;
  current_mission = nullptr;
  // One read of the file serves every block: a file of thousands of blocks is read once, not once
  // a block.
  h_pdfile pd;
  pd.Load(data_folder() + "miss_desc.pd");
  for (uint32_t n = 0;; ++n) {
    const std::string name = "block_" + std::to_string(n);
    t_mission_block block;
    const bool read = load_mission_block(pd, name, &block);
    // Blocks 0 and 1 are added even when they cannot be read, which keeps a block's index equal to
    // its number; select_user relies on real missions starting at index 2. From 2 on, the first
    // block that fails ends the list, so with block_3 missing a block_4 is not reached.
    if (read || n < 2) {
      Log("load block " + name + "  " + block.title);
      blocks.push_back(std::move(block));
    }
    if (!read && n >= 2) break;
  }
}

// Returns true when at least one mission was read. The title starts as the block's name and stays
// so when there is no description, while a block without missions may still have its title filled
// in.
bool h_menumode::load_mission_block(h_pdfile& pd, const std::string& name, t_mission_block* out) {
  out->missions.clear();
  out->title = name;
  t_pd_handle block;
  if (!pd.FindBlock(name, nullptr, &block)) return false;
  t_pd_handle sub;
  std::vector<std::string> statements;
  if (pd.FindBlock("description", &*block, &sub)) {
    pd.ReadStatements(&*sub, &statements);
    if (!statements.empty())
      pd.Scan(statements[0], "s4", &out->title, &out->subtitle1, &out->subtitle2, &out->description);
  }
  // The vector is used for both sub-blocks, so it is emptied to keep description statements from
  // being taken for missions.
  statements.clear();
  if (pd.FindBlock("missions", &*block, &sub)) {
    pd.ReadStatements(&*sub, &statements);
    uint32_t index = 0;
    for (const std::string& s : statements) {
      t_mission_entry entry;
      entry.index = index++;
      float title = 0, brief = 0;
      // The two text numbers are scanned into floats and rounded to integers afterwards. They
      // start at 0, so a field the scan does not fill gives text 0.
      pd.Scan(s, "cs2c", &title, &entry.level, &entry.brief_picture, &brief);
      entry.title = RoundToInt(title);
      entry.brief_text = RoundToInt(brief);
      Log("load mission " + entry.level);
      out->missions.push_back(std::move(entry));
    }
  }
  return !out->missions.empty();
}

// Picks the first mission not yet done, whatever its open flag says; when all are done it takes
// the last. The result points into the list, so the list must not be resized while current_mission
// is in use.
void h_menumode::select_first_open_mission(std::vector<t_mission_entry>* list) {
  current_mission = nullptr;
  if (!current_block || !list) return;
  for (t_mission_entry& m : *list) {
    if (m.done == 0) {
      current_mission = &m;
      return;
    }
  }
  if (!list->empty()) current_mission = &list->back();
}

void h_menumode::load_brief_textures(std::vector<t_mission_entry>* list) {
  if (!list) return;
  plat::t_device* device = renderman ? renderman->add_group(nullptr, nullptr) : nullptr;
  for (const t_mission_entry& m : *list) {
    // Textures are kept by picture name, so missions sharing a picture load it once. A failed load
    // stores nothing and is tried again on the next call.
    if (brief_textures.count(m.brief_picture)) continue;
    t_render_mode mode;
    // This format applies when there is no renderman; otherwise get_display_mode gets the chance
    // to replace it.
    mode.format = plat::FMT_DXT1;
    if (renderman) renderman->get_display_mode(&mode);
    plat::t_texture* texture = nullptr;
    // Without a device the load is skipped and reported through the same error branch as a failed
    // one.
    const int32_t result =
        device ? plat::create_texture_from_file_ex(device, plat::native_path(m.brief_picture), plat::GFX_FROM_FILE,
                                                   plat::GFX_FROM_FILE, 2, 0, mode.format, plat::POOL_MANAGED,
                                                   plat::GFX_DEFAULT, plat::GFX_DEFAULT, 0, nullptr, &texture)
               : plat::GFX_ERR_INVALID_CALL;
    if (result == plat::GFX_OK && texture) {
      Log("load texture " + m.brief_picture);
      brief_textures[m.brief_picture] = texture;
    } else {
      Log("Error! Unable to load level brief texture.");
    }
  }
}

// ---- vehicles ----

const std::list<std::string>& h_menumode::ExecutorsOf(i_objman* world, std::list<std::string>* listed) {
  // The shared list is returned whatever world is passed, so m_executors may be set only while all
  // calls concern the world it was listed from. Otherwise the caller's own list is filled, and it
  // must outlive the returned reference.
  if (m_executors) return *m_executors;
  list_objects_of_interface("i_aiexecutor", listed, world);
  return *listed;
}

// Returns true on failure and false once the list has been built. The level is loaded into a
// temporary world of its own, and the entries keep just strings and colours from it. If the level
// does not load, the list is left empty; a null argument leaves it untouched.
bool h_menumode::load_techn(const t_mission_entry* mission, std::vector<t_techn_entry>* list) {
  if (!mission || !list) return true;
  auto world = std::make_unique<h_objman>("", "bin");
  list->clear();
  if (world->LoadCache("cache\\" + mission->level, nullptr, false, nullptr) != 0) return true;
  // This is the object that get_techn_label later asks for the labels, so it is linked before the
  // loop.
  if (h_object* level_text = FindIn(world.get(), "i_text:text")) level_text->Message(MSG_LINK, nullptr);
  Log("load_techn()");
  // The executors are listed once for the whole list, not once for every vehicle.
  std::list<std::string> executors;
  list_objects_of_interface("i_aiexecutor", &executors, world.get());
  m_executors = &executors;
  t_strings names;
  world->ListObjects(names, "tech");
  for (const std::string& name : names) {
    std::string iface, instance;
    world->InterfaceOf(iface, name);
    world->InstanceOf(instance, name);
    int32_t answer = 0;
    // A vehicle is listed only if env knows its name, so without an env the list stays empty.
    if (!env || env->lookup(&name, &answer) != 0) continue;
    // When game_kind is 0, just the vehicles under the same commander as the user's own are kept.
    if (game_kind == 0 && !test_coop_techn(name, world.get())) continue;
    t_techn_entry entry;
    fill_techn_entry(iface, instance, &entry);
    // The cap at 3 keeps the index within the colour table: 3 already stands for "no side", and a
    // negative side turned unsigned would also end up there.
    entry.color = TECHN_SIDE_COLORS[std::min<uint32_t>(get_techn_side(name, world.get()), 3)];
    entry.unit_label = get_techn_label(name, world.get());
    list->push_back(std::move(entry));
  }
  // The pointer refers to a local list, so it must be cleared before this method returns. Any
  // early exit added after it is set has to do the same.
  m_executors = nullptr;
  sort_techn_list(*list);
  return false;
}

// Orders by colour value first, which groups the sides, then by unit label. Vehicles equal in
// both, such as two without a label, keep the order in which the world listed them.
void sort_techn_list(std::vector<t_techn_entry>& list) {
  std::stable_sort(list.begin(), list.end(), [](const t_techn_entry& a, const t_techn_entry& b) {
    if (a.color != b.color) return a.color < b.color;
    return a.unit_label < b.unit_label;
  });
}

// Matches the interface name exactly and appends to the list without clearing it.
void h_menumode::list_objects_of_interface(const std::string& iface, std::list<std::string>* out, i_objman* world) {
  if (!out || !world) return;
  t_strings names;
  world->ListObjects(names, "all");
  for (const std::string& name : names) {
    std::string i;
    if (world->InterfaceOf(i, name) == iface) out->push_back(name);
  }
}

// Works in two passes over the executors: the first finds the one driving the user's vehicle and
// takes its commander, the second looks for the named vehicle among that commander's executors.
// The user's own vehicle passes too.
bool h_menumode::test_coop_techn(const std::string& name, i_objman* world) {
  Log("test_coop_techn() " + name);
  auto* user = dynamic_cast<i_user*>(FindIn(world, "i_user:user"));
  if (!user) return false;
  Log("find i_user:user");
  std::string user_vehicle;
  user->get_vehicle(&user_vehicle);
  // An empty name would match any executor without a vehicle and pick an unrelated commander.
  if (user_vehicle.empty()) return false;
  Log("find utn " + user_vehicle);
  std::list<std::string> listed;
  const std::list<std::string>& executors = ExecutorsOf(world, &listed);
  std::string commander;
  bool found = false;
  for (const std::string& e : executors) {
    const std::string vehicle = VehicleOf(FindIn(world, e));
    Log("test tn " + vehicle);
    if (vehicle == user_vehicle) {
      Log("find tn " + vehicle);
      commander = CommanderOf(FindIn(world, e));
      found = true;
      break;
    }
  }
  if (!found) return false;
  Log("find commander " + commander);
  for (const std::string& e : executors) {
    h_object* executor = FindIn(world, e);
    if (CommanderOf(executor) != commander) continue;
    Log("find aiex " + e);
    const std::string vehicle = VehicleOf(executor);
    Log("test tech " + vehicle);
    if (vehicle == name) {
      Log("find tech");
      return true;
    }
  }
  return false;
}

// Goes from the vehicle to its executor, from there to the commander and to the commander's side.
// A break anywhere in that chain gives 3, and the first executor with the vehicle decides.
uint32_t h_menumode::get_techn_side(const std::string& name, i_objman* world) {
  if (name.empty()) return 3;
  std::list<std::string> listed;
  const std::list<std::string>& executors = ExecutorsOf(world, &listed);
  for (const std::string& e : executors) {
    h_object* executor = FindIn(world, e);
    if (VehicleOf(executor) != name) continue;
    auto* commander = dynamic_cast<i_aicommander*>(FindIn(world, CommanderOf(executor)));
    if (!commander) return 3;
    return static_cast<uint32_t>(commander->side(-1));
  }
  return 3;
}

// The unit label is what the level's texts make of the vehicle's executor, its commander and the
// commander's side. A level without texts, a vehicle without an executor and an executor whose
// commander is not in the level give none.
std::string h_menumode::get_techn_label(const std::string& name, i_objman* world) {
  auto* level_text = dynamic_cast<i_text*>(FindIn(world, "i_text:text"));
  if (!level_text) return std::string();
  std::list<std::string> listed;
  const std::list<std::string>& executors = ExecutorsOf(world, &listed);
  for (const std::string& e : executors) {
    h_object* executor = FindIn(world, e);
    if (VehicleOf(executor) != name) continue;
    const std::string commander_name = CommanderOf(executor);
    auto* commander = dynamic_cast<i_aicommander*>(FindIn(world, commander_name));
    if (!commander) return std::string();
    std::string label;
    level_text->format_label(e, commander_name, label, static_cast<uint32_t>(commander->side(-1)));
    return label;
  }
  return std::string();
}

void h_menumode::fill_techn_entry(const std::string& iface, const std::string& instance, t_techn_entry* out) {
  out->full_name = iface + ":" + instance;
  out->instance = instance;
  const std::string free_seat = text ? text->get(6110) : std::string();
  out->driver = out->gunner = out->commander = free_seat;
  // The first two characters of the interface name are dropped and the rest put in capitals:
  // "i_t34" gives "T34". Shorter results are padded on the left to two characters, so "i_x" gives
  // " X".
  std::string label = iface.size() > 2 ? iface.substr(2) : std::string();
  ToUpper(label);
  if (label.size() < 2) label.insert(0, 2 - label.size(), ' ');
  out->type_label = label;
}

// Searches the techn list for the first vehicle where the player holds a seat, testing commander,
// then gunner, then driver. Both outputs are empty when there is none.
void h_menumode::find_crew_seat(const std::string& player, std::string* full_name, std::string* seat) {
  full_name->clear();
  seat->clear();
  for (const t_techn_entry& e : techn) {
    const char* found = e.commander == player ? "commander"
                        : e.gunner == player  ? "gunner"
                        : e.driver == player  ? "driver"
                                              : nullptr;
    if (found) {
      *full_name = e.full_name;
      *seat = found;
      return;
    }
  }
}

// ---- users ----

std::string h_menumode::make_user_file_name() {
  for (;;) {
    ++profile_counter;
    const std::string name = "user" + std::to_string(profile_counter) + ".pd";
    const std::string path = "users\\" + name;
    bool taken = CanRead(path);
    // The loaded users are checked as well as the disk, because an entry may hold a path whose
    // file is not there.
    for (const auto& [key, user] : users) taken = taken || user.file == path;
    if (!taken) return path;
  }
}

// The user's name and mission mask are replaced only after the profile has loaded. The mask comes
// from the career under the name read from the file, and without a career all missions are open.
bool h_menumode::load_menu_user(const std::string& file, t_menu_user* user) {
  if (!cfguser || !user || !CanRead(file)) return false;
  t_user_info info;
  info.name = user->name;
  if (cfguser->load_profile(&file, &info, &user->controls) != 0) return false;
  user->name = info.name;
  user->open_missions = career ? career_open_missions(career, user->name) : 0xFFFFFFFFu;
  return true;
}

t_menu_user* h_menumode::select_user(const std::string& name) {
  auto it = users.find(name);
  if (it == users.end()) return nullptr;
  current_user_name = name;
  t_menu_user& user = it->second;
  // The chosen profile is copied over user_.pd, which is where select_default_user later reads who
  // was selected last.
  CopyFileData(user.file, data_folder() + "user_.pd");
  load_menu_user(user.file, &user);
  // Blocks 0 and 1 keep their flags; career progress applies from block 2 on.
  for (size_t b = 2; b < blocks.size(); ++b) {
    const uint32_t done = career ? career_done_missions(career, name) : 0xFFFFFFFFu;
    std::vector<t_mission_entry>& missions = blocks[b].missions;
    for (size_t k = 0; k < missions.size(); ++k) {
      // The remainder keeps the shift below 32, as a larger one is undefined for a 32-bit value.
      // Mission 5 is tested with bit 5, and mission 32 shares bit 0 with mission 0.
      const uint32_t bit = 1u << (k % 32);
      missions[k].open = (user.open_missions & bit) ? 1 : 0;
      missions[k].done = (done & bit) ? 1 : 0;
    }
  }
  return &user;
}

// Falls back in steps: the current name, then the first user in name order, then a fresh scan of
// the profiles. It can thus change the selection and rewrite user_.pd, and gives null only when no
// user can be had. The pointer is valid until its entry is erased or the users are cleared.
t_menu_user* h_menumode::current_user() {
  auto it = users.find(current_user_name);
  if (it != users.end()) return &it->second;
  if (!users.empty()) return select_user(users.begin()->first);
  select_default_user();
  it = users.find(current_user_name);
  return it == users.end() ? nullptr : &it->second;
}

// Rebuilds the users from disk, which invalidates every t_menu_user pointer obtained earlier. The
// last selected user wins if still listed, otherwise the first in name order.
void h_menumode::select_default_user() {
  users.clear();
  EnumFiles("users", "user*.pd", this, true);
  // A template that cannot be read gives no user: try a few profiles, then give up.
  for (int tries = 0; users.empty() && tries < 4; ++tries) {
    CopyFileData(data_folder() + "user_temp.pd", make_user_file_name());
    EnumFiles("users", "user*.pd", this, true);
  }
  t_menu_user temp;
  // Just the name from this copy matters; select_user then loads the user's own file.
  if (load_menu_user(data_folder() + "user_.pd", &temp) && is_user_listed(temp.name)) {
    select_user(temp.name);
    Log("find defuser " + temp.name);
    return;
  }
  if (users.empty()) {
    current_user_name.clear();
    return;
  }
  current_user_name = users.begin()->first;
  Log("try set defuser " + current_user_name);
  select_user(current_user_name);
}

void h_menumode::delete_user(const std::string& name) {
  auto it = users.find(name);
  if (it == users.end()) return;
  // A read-only file could not be removed on Windows, so its attributes are reset first.
  plat::set_file_attributes(it->second.file, plat::FA_NORMAL);
  std::remove(plat::native_path(it->second.file).c_str());
  // The name is still read after this, so callers must not pass a reference to the erased entry's
  // own key.
  users.erase(it);
  if (career) career_user_deleted(career, name);
  if (current_user_name == name) {
    current_user_name = users.empty() ? std::string() : users.begin()->first;
    if (!current_user_name.empty()) select_user(current_user_name);
  }
  // Deleting the last user starts the default selection, which may create a new profile from the
  // template.
  if (users.empty()) select_default_user();
}

// The template is copied and loaded for its controls, the profile is saved under the new name, and
// then it is read back. An entry already listed under this name is replaced.
void h_menumode::create_user(const std::string& name) {
  t_menu_user user;
  user.name = name;
  user.file = make_user_file_name();
  user.open_missions = 1;
  CopyFileData(data_folder() + "user_temp.pd", user.file);
  // A successful load overwrites both the name and the open missions set above, which is why the
  // save below uses the name parameter.
  load_menu_user(user.file, &user);
  // A new profile's available missions are the entry's open missions.
  t_user_info info{name, user.open_missions};
  if (cfguser) cfguser->save_profile(&user.file, &info, &user.controls);
  load_menu_user(user.file, &user);
  user.name = name;
  users[name] = user;
  // The new user becomes current only if there is no valid current user; otherwise the selection
  // stays.
  if (current_user_name.empty() || !is_user_listed(current_user_name)) select_user(name);
}
