// The start mode "i_startmode:startmode": the start object of every host that runs a world. On
// MSG_RUN it takes the program cache named after "-p:" on the process command line and has its
// object manager load, link and run it. Also the restart procedure of every mode.
#include "h_startmode.h"

#include <string>
#include <string_view>

#include "core_result.h"
#include "h_except.h"
#include "h_factory.h"
#include "i_objman.h"
#include "i_window.h"
#include "kernel.h"
#include "notice.h"
#include "process.h"

namespace {

class h_startmode : public h_object {
 public:
  explicit h_startmode(t_create_ctx* ctx) : h_object(ctx->objman, "i_startmode:" + ctx->instance, OF_SINGLE) {
    static const t_handler_entry table[] = {
        {MSG_RUN, Handler(&h_startmode::OnRun), 0},
    };
    AddHandlers(table, std::size(table));
  }

  int32_t OnRun(t_msg*) {
    static const std::string key = "-p:";
    const std::string line = plat::command_line();
    size_t at = line.find(key);
    if (at == std::string::npos) {
      core::Notice("the start mode found no \"-p:<program cache>\" on the command line");
      throw errors::h_except_run(errors::ERR_RUN);
    }
    const std::string cache = TrimPathOption(std::string_view(line).substr(at + key.size()));
    // A cache that cannot be loaded ends the host without running anything; the user is told
    // which and why.
    const int32_t result = m_owner->LoadCache(cache, nullptr, true, nullptr);
    if (result != core::RES_OK) NoticeUnloadedCache(cache, result);
    // A tool the cache runs (the patch manager) that reports a failure ends the host with a
    // failure status, as the same tool started directly does.
    return result == core::RES_OK && m_owner->LastRunResult() != 0 ? 1 : 0;
  }

 private:
  // Why a program cache did not load: the system's reason when the file cannot be read, else
  // that its content was refused (the diagnostics log names the record and the fault).
  static void NoticeUnloadedCache(const std::string& cache, int32_t result) {
    if (cache.empty()) {
      core::Notice("the start mode was given no program cache after \"-p:\"; nothing was run");
      return;
    }
    std::string reason = plat::read_problem(cache);
    if (reason.empty())
      reason = "refused (result " + std::to_string(result) +
               ": not a program cache, damaged, or a class no module offers; CORE_LOG=- tells why)";
    core::Notice("the program cache \"" + cache + "\" was not loaded, nothing was run: " + reason);
  }
};

h_object* CreateStartMode(t_create_ctx* ctx) { return new h_startmode(ctx); }

}  // namespace

REGISTER_CLASS("i_startmode", CreateStartMode);

std::string TrimPathOption(std::string_view name) {
  constexpr std::string_view TRIMMED = " \t,.";
  size_t b = 0;
  while (b < name.size() && TRIMMED.find(name[b]) != std::string_view::npos) {
    if (name[b] == '.') {
      size_t dots = b;
      while (dots < name.size() && name[dots] == '.') ++dots;
      if (dots - b <= 2 && dots < name.size() && (name[dots] == '/' || name[dots] == '\\')) break;
    }
    ++b;
  }
  size_t e = name.size();
  while (e > b && TRIMMED.find(name[e - 1]) != std::string_view::npos) --e;
  return std::string(name.substr(b, e - b));
}

std::string StartLine(const std::string& cache) { return "i_startmode:startmode, bin,-p:" + cache; }

void RestartHost(i_objman* objman, const std::string& start_line, i_window* window) {
  static const std::string host = "bin\\core.exe", verb = "open";
  objman->Log(start_line, nullptr, 0);
  objman->Execute(host, 0, &start_line, nullptr, nullptr, &verb, 3);
  if (!window) {
    h_object* found = nullptr;
    if (objman->FindObject("i_window:window", &found) == 0) window = dynamic_cast<i_window*>(found);
  }
  if (window) window->post(WINDOW_MSG_CLOSE, 0, 0);
}
