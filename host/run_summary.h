// The line a host prints when its run ends: the start object, the wall and CPU time the run took
// and the files it wrote in the game folder, found by comparing the folder's files and their
// modification times before and after the run.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace host {

// The regular files below a folder (links are not followed) and their modification times, by
// their paths relative to it. A folder too big to list quickly (a host started in a home folder)
// is listed in part: at most MAX_LISTED_FILES files, on MAX_LISTED_DEPTH levels (the folder's own
// files and those up to three folders below it).
using t_file_times = std::map<std::string, int64_t>;
inline constexpr size_t MAX_LISTED_FILES = 4000;
inline constexpr int MAX_LISTED_DEPTH = 4;
t_file_times ListFileTimes(const std::string& folder);

// The files of after that are new or changed since before, in name order.
std::vector<std::string> FilesWritten(const t_file_times& before, const t_file_times& after);

// "<start spec> ended after <wall> s (CPU <cpu> s)[, reporting a failure]; wrote <files>": at
// most MAX_NAMED_FILES files are named, the rest counted.
inline constexpr size_t MAX_NAMED_FILES = 8;
std::string RunSummary(const std::string& start_spec, double wall_seconds, double cpu_seconds, bool failed,
                       const std::vector<std::string>& written);

}  // namespace host
