// The per-user settings store, in place of the registry: keys named as the system names them
// ("SOFTWARE\\Ferrum\\BuildingsEditor"), each holding named string and dword values. The store is
// one text file, settings_path(), in the layout of a registry export:
//
//   [SOFTWARE\Ferrum\BuildingsEditor]
//   "Folder"="C:\\data"
//   "Width"=dword:00000280
//
// Key and value names match without regard to case; an empty value name is the key's default
// value (written "@"). Every change rewrites the file whole; one that finds every value already
// as given writes nothing. Processes share the store: each change
// reads, changes and writes it under an exclusive lock on the file settings_path() + ".lock", so
// two writers never lose each other's values. A change never writes over a store that is there
// but cannot be read: it fails and leaves the store as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// $XDG_CONFIG_HOME/ferrum/settings.reg, with ~/.config when XDG_CONFIG_HOME is not set (or not
// an absolute folder). The home folder is $HOME when that is absolute, else the user database's;
// empty when neither gives one (the store then reads as empty and cannot be written). The
// current folder is never taken for either.
std::string settings_path();

// The user's home folder as settings_path takes it; empty when there is none.
std::string home_folder();

bool settings_key_exists(const std::string& key);
// true when the key exists afterwards.
bool settings_create_key(const std::string& key);
// false when the key or the value does not exist, or the value is not of that kind.
bool settings_get_string(const std::string& key, const std::string& name, std::string& out);
bool settings_get_dword(const std::string& key, const std::string& name, uint32_t& out);
// Create the key when needed; false when the store cannot be written.
bool settings_set_string(const std::string& key, const std::string& name, const std::string& value);
bool settings_set_dword(const std::string& key, const std::string& name, uint32_t value);
// Several string values, under one key or several, set in one change of the store (keys created
// when needed): all or none. false when the store cannot be written.
struct t_setting_string {
  std::string key;
  std::string name;
  std::string value;
};
bool settings_set_strings(const std::vector<t_setting_string>& values);
// true when the value existed and is gone.
bool settings_delete_value(const std::string& key, const std::string& name);

}  // namespace plat
