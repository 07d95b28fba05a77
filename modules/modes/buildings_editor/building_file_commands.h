// The buildings editor's file commands (load, save, export and import) and the building check,
// and the editor's loader of .bld files, which the building preview also runs.
#pragma once

#include <cstdint>
#include <string>

#include "t_buildings_editor_commands.h"

class h_buildingseditor;

// Runs the command when the id is one of the five; false for any other id.
bool building_file_command(h_buildingseditor* editor, uint32_t id);
// Loads a .bld file into the edited building: the path, or with an empty path the one the user
// picks. Sets the title "Buildings Editor - " and the path once a path is known.
void load_building_file(h_buildingseditor* editor, const std::string& path);
