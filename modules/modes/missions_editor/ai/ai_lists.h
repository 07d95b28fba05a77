// The routines that keep the AI objects, the orders and the commanders' scripts consistent and
// show them: display positions, the script rows of the order list dialog, the synchronisation of
// the scripts with the commanders, removals that also clean the scripts and the mission world,
// order captions, and the view menu's check marks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "missions_editor/map_objects.h"
#include "ui_types.h"

// Controls of the order list and find-order dialogs these routines fill.
enum : uint32_t { AI_SCRIPT_ROWS_ID = 1182, AI_SCRIPT_COUNTER_ID = 1186, AI_ORDER_CAPTION_ID = 1180 };

// Places every AI object of whole_map: a commander beside its members' mean, an observer outside
// the map's edge at their mean depth, any other by its vehicle; the offset is scale / grid.
void place_ai_objects(t_missions_editor_state& state);
// Sets the view menu's check marks from the settings.
void check_view_menu(t_missions_editor_state& state, plat::t_menu menu);
// Fills the dialog's script rows ("000: label") and counter ("commands: n") with the script.
void show_ai_script(t_missions_editor_state& state, plat::t_window dialog, uint32_t script);
// Renumbers the dialog's rows and rebuilds the script's references from them.
void rebuild_ai_script(t_missions_editor_state& state, plat::t_window dialog, uint32_t script);
// Gives every commander of whole_map a script slot (at most 24; the slot after the last used
// one gets an empty name).
void sync_ai_scripts(t_missions_editor_state& state);
// Drops the AI object's script slot, then removes the record.
t_ai_object_node* drop_ai_object(t_missions_editor_state& state, t_ai_object_node* record, bool whole);
// Removes every reference to the order from the scripts, then removes the order.
t_ai_order* drop_ai_order(t_missions_editor_state& state, t_ai_order* order);
// The description of an order: its place, word, trigger and fields under their captions.
std::string order_caption_text(const t_ai_order& order);
// Sets the control to the description of the first order with that label (empty when none).
void order_caption(t_missions_editor_state& state, plat::t_window dialog, uint32_t control, const std::string& label);
// Removes the vehicle's AI object from the mission world and the map, then the vehicle record.
t_technic_node* remove_vehicle(t_missions_editor_state& state, t_technic_node* record, bool whole);
