// Which path texts from outside (a pack's record folders, the fields of a patch list) may be
// joined to a base folder: a field that names its own root or climbs out is refused.
#pragma once

#include <string>
#include <string_view>

// A NUL or another control byte: no place in a path (a NUL would end it early), and never sent
// raw to the terminal.
bool is_control(char c);
bool has_control(std::string_view text);
// A path that names its own root: a leading '/' or '\', or a drive letter and a colon.
bool is_absolute(std::string_view path);
// Whether a path holds a ".." component ('/' and '\' both separate components).
bool has_parent_component(std::string_view path);
// Whether a field joined to the end of a base folder stays inside it: not absolute, no drive,
// no ".." anywhere in it, no NUL and no control byte. The empty field stays (it is the base).
bool field_stays_inside(std::string_view field);
// Whether a field names something below its base: a component other than "." (so not "", ".",
// "./" or ".\"). A step on the base folder itself (its files removed, copied over) is refused.
bool names_an_entry(std::string_view field);
// Whether the path, with every link of its existing part resolved, stays inside the base folder
// (itself resolved). The part of the path that does not exist yet is taken as written; a path
// whose existing part cannot be resolved is not inside.
bool resolves_inside(const std::string& base, const std::string& path);
// The text with its control bytes and its bytes 0x80 to 0xFF shown as "\xNN", as it may go to the
// terminal or a log line.
std::string printable(std::string_view text);
