// Missions as program caches: a mission's cache is loaded into the editor's mission world and its
// objects' edit records become the records of whole_map; saving hands the records back to the
// world's objects (creating what is missing, removing what has nothing left) and writes the world
// as a cache the start mode runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class h_missionseditor;
class h_objman;
struct t_missions_editor_state;

// The file pickers' filter and the settings value of the last cache.
inline constexpr char MISSION_CACHE_FILTER[] = "caches (.ca)\0*.ca\0";
inline constexpr const char* LAST_CACHE_SETTING = "Last cache";

// Loads the cache at editor_path (path_given) or at the path the open picker returns; merge
// keeps whole_map's records and adds the loaded ones. False when the picker was cancelled or
// the cache could not be loaded.
bool load_mission_cache(h_missionseditor* editor, bool path_given, bool merge);
// Asks for a path (the current cache name with the extension ".ca") and saves the mission there;
// the editor then shows what failed in one box. False when cancelled or when the cache could not
// be written.
bool save_mission_cache(h_missionseditor* editor);
// The save itself: hands whole_map's records to the mission world's objects (creating what is
// missing, removing what has nothing left) and writes the world to path. An object that cannot be
// made, or refuses its record, adds its text to failures and the save goes on; false (with
// "Error! unable to save cache" the last failure) when the cache could not be written.
bool write_mission_cache(h_missionseditor* editor, const std::string& path, std::vector<std::string>& failures);

// The path the save picker proposes for a cache name: ".ca" written over the first '.', or
// appended when there is none.
std::string proposed_cache_path(const std::string& name);
// The name with the extension written over its first '.', or appended when there is none.
std::string path_with_extension(const std::string& name, const char* extension);

// Stores the path as "Last cache"; a failing store is shown in a box.
void store_last_cache(t_missions_editor_state& state, const std::string& path);
