// Text rules of the archive manager "i_arcman" (the class itself is reached by name through the
// object manager and the i_arcman interface).
#pragma once

#include <cstddef>
#include <string>

// Where the options of a tool's command line begin: the first "-" that begins a word after the
// program path (a "-" inside a path, such as a "build-debug" folder, belongs to that path);
// npos when there is none.
size_t find_tool_options(const std::string& line);

// The name filter of list, extract and delete: a prefix pattern, compared case-sensitively,
// where '?' stands for any one character and '*' ends the comparison with a match. An empty
// mask matches every name; an empty name matches only the empty mask.
bool mask_match(const std::string& name, const std::string& mask);
