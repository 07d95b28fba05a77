// Text rules of the archive manager "i_arcman" (the class itself is reached by name through the
// object manager and the i_arcman interface).
#pragma once

#include <cstddef>
#include <string>

// Where the options of a tool's command line begin: the first "-" that begins a word in the
// parameters, the text after the start object and the bin folder (from the second comma after
// the program path, whose length is given). What comes before belongs to the program's path, the
// start object or the bin folder, which may hold " -" ("odd -dir/bin/core"); npos when there is
// no option.
size_t find_tool_options(const std::string& line, size_t program_length = 0);

// The name filter of list, extract and delete: a prefix pattern, compared case-sensitively,
// where '?' stands for any one character and '*' ends the comparison with a match. An empty
// mask matches every name; an empty name matches only the empty mask.
bool mask_match(const std::string& name, const std::string& mask);
