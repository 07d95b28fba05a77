/*
 * Lists a folder's files with their modification times, compares two such lists and words the
 * outcome as one line. The caller lists the same folder before and after the run, so equal names
 * mean the same path.
 */
#include "run_summary.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace host {

t_file_times ListFileTimes(const std::string& folder) {
  namespace fs = std::filesystem;
  t_file_times times;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (times.size() >= MAX_LISTED_FILES) break;
    // The link itself is examined, so a link is neither entered nor listed.
    const fs::file_status status = it->symlink_status(ec);
    if (ec) break;
    // A folder at depth 2 is still entered (2 + 1 < 4); one at depth 3 is not.
    if (fs::is_directory(status)) {
      // The files of a folder at depth d are on level d + 2.
      if (it.depth() + 1 >= MAX_LISTED_DEPTH) it.disable_recursion_pending();
      continue;
    }
    if (!fs::is_regular_file(status)) continue;
    const fs::file_time_type written = it->last_write_time(ec);
    if (ec) {
      ec.clear();
      continue;
    }
    // For the folder ".", "./a/b" is stored as "a/b".
    times[it->path().lexically_relative(folder).string()] = written.time_since_epoch().count();
  }
  return times;
}

std::vector<std::string> FilesWritten(const t_file_times& before, const t_file_times& after) {
  std::vector<std::string> written;
  for (const auto& [name, time] : after) {
    const auto old = before.find(name);
    // Any difference counts, even an older time; files deleted since before are not reported.
    if (old == before.end() || old->second != time) written.push_back(name);
  }
  return written;
}

std::string RunSummary(const std::string& start_spec, double wall_seconds, double cpu_seconds, bool failed,
                       const std::vector<std::string>& written) {
  char times[96];
  std::snprintf(times, sizeof times, " ended after %.1f s (CPU %.1f s)", wall_seconds, cpu_seconds);
  std::string line = start_spec + times + (failed ? ", reporting a failure" : "");
  if (written.empty()) return line + "; wrote no file in the game folder";
  line += "; wrote ";
  // Ten files give eight names and "and 2 more".
  for (size_t i = 0; i < written.size() && i < MAX_NAMED_FILES; ++i) line += (i ? ", " : "") + written[i];
  if (written.size() > MAX_NAMED_FILES) line += " and " + std::to_string(written.size() - MAX_NAMED_FILES) + " more";
  return line;
}

}  // namespace host
