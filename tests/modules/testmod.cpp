// Test classes of the module "testmod":
//   i_mark      cached; one link (default "i_mark:peer"); a dword and a string; counts MSG_RUN
//   i_critical  cached; one critical link (default "i_mark:missing")
//   i_single    OF_SINGLE
//   i_temp      OF_TEMPORARY
//   i_chain     three MSG_TICK handlers, the second ends the chain
//   i_dup       also registered by testmod2
//   i_editmode  an i_mark under the host's default start spec
// On MSG_RUN an i_mark instance whose name contains
//   ":exit"     ends the process with its dword value as the exit status;
//   ":mark"     (and every i_editmode) appends "mark <name> peer=<peer or null>" to host.log;
//   ":wait"     appends "wait begin" to host.log, waits until the file "release" exists (60 s at
//               most) and appends "wait end";
//   ":restart"  starts "bin\core.exe" with "i_mark:mark, bin" as a mode switching worlds does,
//               waits 300 ms and appends "restart end" to host.log;
//   ":throw"    followed by a number throws errors::h_except with that code, followed by "std"
//               a standard exception.
// An instance named "ctorthrow" followed by a number throws errors::h_except with that code from
// its constructor.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "h_except.h"
#include "kernel.h"

#include "h_factory.h"
#include "i_objman.h"
#include "probe.h"
#include "t_field_list.h"

#ifndef TESTMOD_NAME
#define TESTMOD_NAME "testmod"
#endif

namespace {

class h_test : public i_probe {
 public:
  h_test(t_create_ctx* ctx, const char* iface, uint32_t flags, uint32_t link_flags, const char* default_link)
      : i_probe(ctx->objman, std::string(iface) + ":" + ctx->instance, flags), m_link_name(default_link) {
    if (ctx->instance.rfind("ctorthrow", 0) == 0)
      throw errors::h_except("thrown by a test constructor", std::atoi(ctx->instance.c_str() + 9));
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_RUN, Handler(&h_test::OnRun), 0},
        {MSG_DEFAULTS, Handler(&h_test::OnDefaults), 0},
    };
    AddHandlers(table, std::size(table));
    t_link links[] = {Link(m_link_name, &m_peer, link_flags)};
    AddLinks(links, 1);
  }

  uint32_t GetValue() override { return m_value; }
  const std::string& GetText() override { return m_text; }
  int32_t GetRuns() override { return m_runs; }
  h_object* GetPeer() override { return m_peer; }
  const char* ModuleName() override { return TESTMOD_NAME; }

  void DescribeFields(t_field_list& f) override { f.links({&m_link_name}).u32("value", m_value).str("text", m_text); }
  int32_t OnRun(t_msg*) {
    ++m_runs;
    // "exit*" instances end the process with the given status: used by the host tests.
    const std::string& name = GetName();
    if (name.find(":exit") != std::string::npos) std::exit(static_cast<int>(m_value));
    if (name.find(":mark") != std::string::npos || name.rfind("i_editmode:", 0) == 0)
      AppendLog("mark " + name + " peer=" + (m_peer ? m_peer->GetName() : std::string("null")));
    if (name.find(":wait") != std::string::npos) {
      AppendLog("wait begin");
      for (int i = 0; i < 3000 && !plat::file_exists("release"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      AppendLog("wait end");
    }
    if (name.find(":restart") != std::string::npos) {
      const std::string line = "i_mark:mark, bin", verb = "open";
      m_owner->Execute("bin\\core.exe", 0, &line, nullptr, nullptr, &verb, 3);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      AppendLog("restart end");
    }
    size_t thrown = name.find(":throw");
    if (thrown != std::string::npos) {
      std::string code = name.substr(thrown + 6);
      if (code == "std") throw std::runtime_error("thrown by a test object");
      throw errors::h_except("thrown by a test object", std::atoi(code.c_str()));
    }
    return 0;
  }
  static void AppendLog(const std::string& line) {
    if (FILE* f = std::fopen("host.log", "a")) {
      std::fprintf(f, "%s\n", line.c_str());
      std::fclose(f);
    }
  }
  // MSG_DEFAULTS sets a value: lets tests tell whether the object was reached by a broadcast.
  int32_t OnDefaults(t_msg*) {
    m_value = 7;
    return 0;
  }

  uint32_t m_value = 0;
  std::string m_text = "default";
  int32_t m_runs = 0;
  std::string m_link_name;
  h_object* m_peer = nullptr;
};

class h_chain : public h_object {
 public:
  explicit h_chain(t_create_ctx* ctx) : h_object(ctx->objman, "i_chain:" + ctx->instance, OF_CACHED) {
    static const t_handler_entry table[] = {
        {MSG_TICK, Handler(&h_chain::First), 0},
        {MSG_TICK, Handler(&h_chain::Second), 0},
        {MSG_TICK, Handler(&h_chain::Third), 0},
    };
    AddHandlers(table, std::size(table));
  }
  int32_t First(t_msg* msg) { return Count(msg, 1); }
  int32_t Second(t_msg* msg) { return Count(msg, 4); }
  int32_t Third(t_msg* msg) { return Count(msg, 9); }
  // The tick record's first word counts the handlers that ran.
  static int32_t Count(t_msg* msg, int32_t result) {
    if (t_msg_data* d = AsData(msg, 2)) ++d->word[1];
    return result;
  }
};

h_object* CreateTest(t_create_ctx* ctx) { return new h_test(ctx, "i_mark", OF_CACHED, 0, "i_mark:peer"); }
h_object* CreateCritical(t_create_ctx* ctx) {
  return new h_test(ctx, "i_critical", OF_CACHED, LF_CRITICAL, "i_mark:missing");
}
h_object* CreateSingle(t_create_ctx* ctx) { return new h_test(ctx, "i_single", OF_SINGLE, 0, ""); }
h_object* CreateTemp(t_create_ctx* ctx) { return new h_test(ctx, "i_temp", OF_TEMPORARY, 0, ""); }
h_object* CreateChain(t_create_ctx* ctx) { return new h_chain(ctx); }
h_object* CreateDup(t_create_ctx* ctx) { return new h_test(ctx, "i_dup", OF_CACHED, 0, ""); }
h_object* CreateEditMode(t_create_ctx* ctx) { return new h_test(ctx, "i_editmode", OF_CACHED, 0, ""); }

}  // namespace

REGISTER_CLASS("i_mark", CreateTest);
REGISTER_CLASS("i_critical", CreateCritical);
REGISTER_CLASS("i_single", CreateSingle);
REGISTER_CLASS("i_temp", CreateTemp);
REGISTER_CLASS("i_chain", CreateChain);
REGISTER_CLASS("i_dup", CreateDup);
REGISTER_CLASS("i_editmode", CreateEditMode);
