// The AI script file of a mission: written byte for byte by the editor and read back by its own
// bounded reader. The outside AI objects read it as a parameter file.
#pragma once

#include <string>
#include <string_view>

struct t_missions_editor_state;

// The bytes of the script file for the order list and the commanders' scripts.
std::string format_ai_script(t_missions_editor_state& state);
// Asks to save the changed AI script and writes it where the user picks (the proposal is
// "script.pd" or the script file the last AI object names). Nothing happens while the script is
// unchanged, or when the map holds no AI object or no order and no order was removed.
void save_ai_script(t_missions_editor_state& state);

// Reads a script file: appends its orders to the order list, rebuilds the commanders' scripts
// from its AI blocks and appends the default orders that are missing. Failures are shown in
// message boxes. False when the file could not be read or parsed.
bool parse_ai_script(t_missions_editor_state& state, const std::string& path);
// The same over a text already in memory; false when the text ends inside an order.
bool parse_ai_script_text(t_missions_editor_state& state, std::string_view text);
