// The start line and the restart procedure with which every mode switches to another world: a
// new host process runs the start mode on the next world's program cache, and the game window
// of this one closes, which ends its world and its host.
#pragma once

#include <string>
#include <string_view>

class i_objman;
class i_window;

// A file name taken from an option of the command line: blanks, tabs, commas and full stops go
// from both ends, except that a leading "./" or "../" (or with '\') stays: it says where the
// path starts. The start mode's "-p:" and the batch builder's "-b:" take their files so.
std::string TrimPathOption(std::string_view name);

// The start line "i_startmode:startmode, bin,-p:" followed by the cache path; the cache name
// runs to the end of the line.
std::string StartLine(const std::string& cache);

// Starts "bin\core.exe" with the start line (no window, no folder: the new host inherits the
// current folder; verb "open", maximized) through the object manager, then posts the close
// message to the game window, "i_window:window" when none is given. A start that fails is not
// detected: the window closes all the same.
void RestartHost(i_objman* objman, const std::string& start_line, i_window* window = nullptr);
