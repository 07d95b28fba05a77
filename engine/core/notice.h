// Notices: the one line on standard error that a failure the program otherwise passes over in
// silence leaves for the user (a module library that does not load, a class no module offers, a
// program cache or a level file that cannot be opened). A notice names the file, folder, class
// or key and the system's reason; it never changes what the program does or returns.
//
// On by default; CORE_NOTICES=0 in the environment turns them off. Each module library carries
// its own copy of the engine, which reads the environment the first time it gives a notice; fuzz
// targets turn notices off, since they feed the same failures thousands of times a second.
//
//   core::Notice("cannot load the module library " + path + ": " + reason);
#pragma once

#include <string_view>

namespace core {

// Writes "core: <text>" and a line end to standard error in one write.
void Notice(std::string_view text);

// Turns this engine copy's notices on or off, and sets CORE_NOTICES so that the copies of the
// modules that have not given a notice yet follow.
void SetNotices(bool on);

}  // namespace core
