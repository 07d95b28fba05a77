// The resources the resource object hands out: dialog templates and menus in the platform's
// resource text form, by type and id.
#pragma once

#include "ui_dialogs.h"

// The module that holds every resource of the system's dialogs.
const plat::t_resource_module& system_resources();

// Adds the templates and menus of the program, script-block and buildings editors.
void add_editor_resources(plat::t_resource_module& module);

// Adds the templates of the missions editor's map-record dialogs (labels, buildings, technics,
// map objects, road, ground-work and zone points, sound sources).
void add_map_dialog_resources(plat::t_resource_module& module);

// Adds the templates of the missions editor's AI dialogs.
void add_ai_dialog_resources(plat::t_resource_module& module);

// Adds the buildings editor's menu (148) and its dialogs (162, 194, 201, 202).
void add_buildings_editor_resources(plat::t_resource_module& module);
