// The batch builder "i_batchbuild": the console tool that runs the works of one block of a work
// file. Its works load, change and save program caches in a private build world, generate levels
// in a client host, start programs, delete and make files and folders, and fill a pack.
//
// A copy of the builder goes into every world it generates: in the client host that copy (the
// child) joins the generation scheduler and, once generation is over, signals the builder (the
// parent) through a named semaphore and closes the client's window.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "batch_works.h"
#include "console_tool.h"
#include "crt32.h"
#include "h_archive.h"
#include "h_except.h"
#include "h_factory.h"
#include "h_objman.h"
#include "h_pdfile.h"
#include "i_env.h"
#include "i_generprior.h"
#include "i_window.h"
#include "kernel.h"
#include "named_semaphore.h"
#include "pack_files.h"
#include "process.h"
#include "settings.h"
#include "streams.h"
#include "t_field_list.h"
#include "utils.h"

namespace {

// How long a generation may take: seconds, 0 for no limit.
constexpr const char* SETTINGS_KEY = "SOFTWARE\\Ferrum\\BatchBuilder";
constexpr const char* TIMEOUT_VALUE = "Generation timeout";
constexpr uint32_t DEFAULT_TIMEOUT_S = 600;
// The parent looks at the semaphore and its client this often.
constexpr int POLL_MS = 1000;

class h_batchbuild final : public h_object {
 public:
  explicit h_batchbuild(t_create_ctx* ctx);
  ~h_batchbuild() override;

 protected:
  void DescribeFields(t_field_list& f) override { f.links({&m_generprior_name, &m_window_name}); }

 private:
  int32_t OnRun(t_msg* msg);
  int32_t OnLink(t_msg* msg);
  int32_t OnEnable(t_msg* msg);
  int32_t OnFileFound(t_msg* msg);

  void write_line(const std::string& text);
  void load_works(const std::string& file, std::string block);
  int32_t execute_work(uint32_t op, const std::string& argument);
  int32_t run_operation(uint32_t op, const std::string& argument);
  h_objman& world();
  int32_t save(const std::string& argument);
  int32_t remove_group(const std::string& argument);
  int32_t make_program(const std::string& argument);
  int32_t delete_file(const std::string& argument);
  int32_t check(const std::string& argument);
  int32_t run(const std::string& argument);
  int32_t execute(const std::string& argument);
  int32_t add_folder(const std::string& argument);
  int32_t add_file(const std::string& path);
  int32_t generate(const std::string& argument);
  int32_t wait_for_client();
  void start_client();
  void close_mutex();
  // Collects the exit status of programs started without a wait, so none is left a zombie.
  void reap_started();

  int32_t m_parent = 0;  // this object runs a work list
  std::string m_generprior_name = "i_generprior:generprior";
  i_generprior* m_generprior = nullptr;
  std::string m_window_name = "i_window:window";
  i_window* m_window = nullptr;
  int32_t m_force_exit = 0;
  h_archive m_pack;
  uint32_t m_flags = 0;      // codec passes of every record the builder adds
  bool m_new_pack = false;   // the last ARC_OPEN named a pack that is not there yet
  int32_t m_collecting = 0;  // MSG_FILE_FOUND adds the found file to the pack
  std::vector<t_bbop_work> m_works;
  // Made on the first work that needs it: a child copy in a generated world never builds one.
  std::optional<h_objman> m_world;
  std::string m_cache;  // current cache name
  std::string m_entry;  // run specification of saved caches
  plat::t_named_semaphore m_semaphore;
  bool m_mutex = false;  // the semaphore handle is held (open or just found taken)
  uint32_t m_phase = 0;
  t_tool_console m_console;
  bool m_generating = false;               // BBOP_RUN starts the client of a generation
  plat::t_process m_client = 0;            // that client
  std::vector<plat::t_process> m_started;  // programs started by BBOP_RUN and BBOP_EXEC
  std::string m_file_bytes;
};

h_batchbuild::h_batchbuild(t_create_ctx* ctx) : h_object(ctx->objman, "i_batchbuild:" + ctx->instance, OF_CACHED) {
  LoadFields(ctx);
  const t_link links[] = {Link(m_generprior_name, &m_generprior), Link(m_window_name, &m_window)};
  AddLinks(links, std::size(links));
  static const t_handler_entry table[] = {
      {MSG_RUN, Handler(&h_batchbuild::OnRun), 0},
      {MSG_LINK, Handler(&h_batchbuild::OnLink), 0},
      {MSG_ENABLE, Handler(&h_batchbuild::OnEnable), 0},
      {MSG_FILE_FOUND, Handler(&h_batchbuild::OnFileFound), 0},
  };
  AddHandlers(table, std::size(table));
}

h_batchbuild::~h_batchbuild() {
  close_mutex();
  if (m_console.opened) {
    if (m_force_exit) {
      plat::free_console();
      m_console = t_tool_console{};
    } else {
      close_tool_console(m_console);
    }
  }
  reap_started();
  // The build world goes before the pack and the rest: its objects may still use them.
  m_world.reset();
}

h_objman& h_batchbuild::world() {
  if (!m_world) m_world.emplace("", "bin");
  return *m_world;
}

void h_batchbuild::write_line(const std::string& text) {
  if (m_console.output) {
    write_tool_line(m_console, text);
  } else if (!m_parent) {
    Log(text);
  }
}

int32_t h_batchbuild::OnRun(t_msg*) {
  m_parent = 1;
  // Options are looked for after the program path, which may hold anything.
  const std::string line = plat::command_line();
  const size_t program = plat::command_line_program().size();
  t_build_options options;
  if (!parse_build_options(std::string_view(line).substr(program <= line.size() ? program : 0), options))
    throw errors::h_except_run(errors::ERR_RUN);
  if (options.block.empty()) options.block = GetName();
  open_tool_console(m_console);
  load_works(options.work_file, options.block);
  // The host ends with a non-zero status when a work failed; each failure has its "Fail!" line.
  // Opening a pack that is not there yet says "Fail!" too, but the pack's first record makes it:
  // that alone fails no build.
  bool failed = false;
  for (const t_bbop_work& work : m_works) {
    m_new_pack = false;
    const int32_t result = execute_work(work.op, work.argument);
    failed = (result != 0 && !(work.op == BBOP_ARC_OPEN && m_new_pack)) || failed;
  }
  return failed ? 1 : 0;
}

void h_batchbuild::load_works(const std::string& file, std::string block) {
  h_pdfile pd;
  pd.Load(file);
  if (block.empty()) block = GetName();
  m_works.clear();
  write_line("load_works() " + file + " ( " + block + " )");
  t_pd_handle found;
  if (!pd.FindBlock(block, nullptr, &found)) {
    write_line("No block " + block);
    return;
  }
  std::vector<std::string> statements;
  pd.ReadStatements(&*found, &statements);
  for (const std::string& statement : statements) {
    t_bbop_work work;
    if (parse_work(pd, statement, work)) m_works.push_back(std::move(work));
  }
}

int32_t h_batchbuild::execute_work(uint32_t op, const std::string& argument) {
  reap_started();
  write_line(std::string("WORK: ") + bbop_name(op) + " -> " + argument);
  const int32_t result = run_operation(op, argument);
  write_line(result == 0 ? "Ok." : "Fail!");
  return result;
}

int32_t h_batchbuild::run_operation(uint32_t op, const std::string& argument) {
  switch (op) {
    case BBOP_LOAD: {
      t_strings skipped;
      const int32_t r = world().LoadCache(argument, &m_entry, false, &skipped);
      for (const std::string& spec : skipped) write_line("WARNING: record " + spec + " skipped!");
      if (r == 0) m_cache = argument;
      return r;
    }
    case BBOP_SAVE: return save(argument);
    case BBOP_GENERATE: return generate(argument);
    case BBOP_REC: execute_work(BBOP_DEL, argument); return execute_work(BBOP_ADD, argument);
    case BBOP_ADD: {
      t_msg_create create(argument, nullptr, nullptr, 1);
      return world().Message(MSG_CREATE, &create);
    }
    case BBOP_DEL: {
      h_object* object = nullptr;
      if (world().FindObject(argument, &object) != 0 || !object) return 1;
      return world().RemoveObject(object, GROUP_ALL) == 0 ? 0 : 1;
    }
    case BBOP_DELDIR: return remove_group(argument);
    case BBOP_MAKEPROG: return make_program(argument);
    case BBOP_FORCEEXIT: m_force_exit = 1; return 0;
    case BBOP_DELFILE: return delete_file(argument);
    case BBOP_SETCNAME: m_cache = argument; return 0;
    case BBOP_SETENTRY: m_entry = argument; return 0;
    case BBOP_CHECK: return check(argument);
    case BBOP_RUN: return run(argument);
    case BBOP_EXEC: return execute(argument);
    case BBOP_FDELDIR: return ::rmdir(plat::native_path(argument).c_str()) == 0 ? 0 : 1;
    case BBOP_FCREATEDIR: {
      // A folder that is there already counts as made.
      const std::string path = plat::native_path(argument);
      if (::mkdir(path.c_str(), 0777) == 0) return 0;
      return errno == EEXIST && plat::folder_exists(path) ? 0 : 1;
    }
    case BBOP_ARC_OPEN: {
      m_pack.Close();
      const int32_t opened = m_pack.Open(argument);
      // A pack that is not there yet keeps its name and is made by its first record.
      m_new_pack = opened != 0 && !plat::file_exists(argument) && !plat::folder_exists(argument);
      return opened;
    }
    case BBOP_ARC_CLOSE: return m_pack.Close();
    case BBOP_ARC_FADD: {
      std::string rest = argument, file;
      NextToken(rest, file, ",", " \t");
      return add_file(file);
    }
    case BBOP_ARC_ADDDIR: return add_folder(argument);
    case BBOP_ARC_COMP: m_flags = crt::strtoul32(argument.c_str(), nullptr, 0); return 0;
    default: write_line("WARNING: not handled work!"); return 1;
  }
}

int32_t h_batchbuild::save(const std::string& argument) {
  const std::string group = argument.empty() ? std::string(GROUP_ALL) : argument;
  write_line(m_cache + ", " + m_entry + ", " + group);
  return world().SaveCache(m_cache, m_entry.c_str(), group.c_str()) == 0 ? 0 : 1;
}

int32_t h_batchbuild::remove_group(const std::string& argument) {
  const std::string group = argument.empty() ? std::string(GROUP_ALL) : argument;
  t_strings names;
  world().ListObjects(names, group.c_str());
  int32_t result = 0;
  for (const std::string& name : names) {
    h_object* object = nullptr;
    // An object an earlier removal took with it is gone already.
    if (world().FindObject(name, &object) != 0 || !object) continue;
    if (world().RemoveObject(object, GROUP_ALL) != 0) result = 1;
  }
  world().RemoveEmptyGroups();
  return result;
}

int32_t h_batchbuild::make_program(const std::string& argument) {
  t_strings failures;
  world().CreateWithLinks(argument, failures);
  m_entry = "i_window:window";
  for (const std::string& name : failures) write_line("ERROR:Unable to create " + name + "!");
  return failures.empty() ? 0 : 1;
}

int32_t h_batchbuild::delete_file(const std::string& argument) {
  const std::string path = plat::native_path(argument);
  struct stat st;
  // A missing file counts as deleted; a link is removed itself, never what it leads to.
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : 1;
  if (S_ISREG(st.st_mode) && plat::get_file_attributes(path) != plat::FA_NORMAL)
    plat::set_file_attributes(path, plat::FA_NORMAL);
  return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : 1;
}

int32_t h_batchbuild::check(const std::string& argument) {
  const std::string group = argument.empty() ? std::string(GROUP_ALL) : argument;
  t_strings lines;
  world().ListUnlinked(lines, group.c_str());
  int32_t result = 0;
  for (const std::string& line : lines) {
    if (line.find("CRITICAL") == std::string::npos) continue;
    write_line(line);
    result = 1;
  }
  return result;
}

int32_t h_batchbuild::run(const std::string& argument) {
  static const std::string host = "bin\\core.exe", verb = "open";
  const std::string file = argument.empty() ? m_cache : argument;
  const std::string parameters = "i_startmode:startmode, bin, -p:" + file;
  write_line(parameters);
  // A generation's client runs at once on the builder's start-up lock, and is watched.
  const uint32_t flags = m_generating ? EXEC_KEEP_HANDLE | EXEC_LEND_STARTUP_LOCK : EXEC_KEEP_HANDLE;
  const plat::t_process process = m_owner->Execute(host, flags, &parameters, nullptr, nullptr, &verb, 3);
  if (!process) return 1;
  if (m_generating)
    m_client = process;
  else
    m_started.push_back(process);
  return 0;
}

int32_t h_batchbuild::execute(const std::string& argument) {
  static const std::string verb = "open";
  const plat::t_process process = m_owner->Execute(m_cache, EXEC_KEEP_HANDLE, &argument, nullptr, nullptr, &verb, 3);
  if (!process) return 1;
  m_started.push_back(process);
  return 0;
}

void h_batchbuild::reap_started() {
  std::erase_if(m_started, [](plat::t_process p) { return plat::wait_process(p, 0); });
}

int32_t h_batchbuild::add_folder(const std::string& argument) {
  std::string rest = argument, folder, mask;
  NextToken(rest, folder, ",", " \t");
  NextToken(rest, mask, ",", " \t");
  if (mask.empty()) mask = "*.*";
  m_collecting = 1;
  EnumFiles(folder, mask, this, true);
  return 0;
}

int32_t h_batchbuild::add_file(const std::string& path) {
  return add_file_to_pack(m_pack, path, m_flags, m_file_bytes) == t_add_result::ADDED ? 0 : 1;
}

int32_t h_batchbuild::OnFileFound(t_msg* msg) {
  if (!m_collecting) return 0;
  if (auto* file = AsRecord<t_msg_file>(msg)) add_file(file->path);
  return 0;
}

int32_t h_batchbuild::generate(const std::string& argument) {
  std::string level = argument;
  if (level.empty()) {
    h_object* env = nullptr;
    if (world().FindObject("i_env:env", &env) != 0 || !env) return 1;
    t_msg_env edit;
    if (env->Message(MSG_GET_EDIT, &edit) != 0) return 1;
    level = edit.level_dir;
  }
  execute_work(BBOP_DELFILE, level + "\\levpack.cd");
  h_object* child = nullptr;
  if (world().FindObject(GetName(), &child) != 0 || !child) {
    t_msg_create create(GetName(), nullptr, nullptr, 1);
    world().Message(MSG_CREATE, &create);
  }
  execute_work(BBOP_SAVE, GROUP_ALL);
  switch (m_semaphore.create(GetName())) {
    case plat::t_named_semaphore::t_create::FAILED: write_line("Unable to create mutex!"); return 1;
    case plat::t_named_semaphore::t_create::EXISTS:
      m_mutex = true;
      close_mutex();
      write_line("Generation already running!");
      return 1;
    case plat::t_named_semaphore::t_create::CREATED: m_mutex = true; break;
  }
  m_generating = true;
  m_client = 0;
  execute_work(BBOP_RUN, m_cache);
  m_generating = false;
  write_line("start cache " + m_cache);
  if (wait_for_client() != 0) return 1;
  close_mutex();
  execute_work(BBOP_DELDIR, GROUP_ALL);
  return 0;
}

// Waits for the client's signal and then for its end: its teardown still writes the level. The
// wait ends early when the client ends without the signal or the time is up.
int32_t h_batchbuild::wait_for_client() {
  if (!m_client) {
    close_mutex();
    return 1;
  }
  uint32_t seconds = DEFAULT_TIMEOUT_S;
  plat::settings_get_dword(SETTINGS_KEY, TIMEOUT_VALUE, seconds);
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::seconds(seconds);
  auto left_ms = [&]() -> int {
    if (seconds == 0) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, INT32_MAX)) : 0;
  };
  std::string failure;
  int status = 0;
  bool signalled = false, ended = false;
  while (!signalled && !ended) {
    const int left = left_ms();
    const int step = left < 0 ? POLL_MS : std::min(left, POLL_MS);
    signalled = m_semaphore.wait(step) == plat::t_named_semaphore::t_wait::SIGNALLED;
    if (signalled) break;
    if (plat::wait_process(m_client, 0, &status)) {
      ended = true;
      // A signal given just before the end still counts.
      signalled = m_semaphore.wait(0) == plat::t_named_semaphore::t_wait::SIGNALLED;
      break;
    }
    if (left == 0) break;
  }
  if (signalled && !ended) ended = plat::wait_process(m_client, left_ms(), &status);
  if (!ended) {
    plat::kill_process(m_client);
    plat::wait_process(m_client, -1);
    failure = "Generation timed out!";
  } else if (!signalled) {
    failure = "Client host ended without signal!";
  } else if (status != 0) {
    failure = "Client host ended with status " + std::to_string(status) + "!";
  }
  m_client = 0;
  if (failure.empty()) return 0;
  close_mutex();
  write_line(failure);
  return 1;
}

// ---- the child, in the client host ------------------------------------------------------

int32_t h_batchbuild::OnLink(t_msg*) {
  if (!m_generprior) return 0;
  const std::string& name = GetName();
  m_generprior->add(&name, -2);
  m_generprior->add(&name, 2);
  return 0;
}

int32_t h_batchbuild::OnEnable(t_msg*) {
  if (m_phase == 0) {
    write_line("phase 0");
    start_client();
  } else if (m_phase == 1) {
    write_line("phase 1");
    if (m_window && m_mutex) {
      write_line("phase 1.1");
      close_mutex();
      m_window->add_group(nullptr, nullptr);
      m_window->post(WINDOW_MSG_CLOSE, 0, 0);
    }
  }
  ++m_phase;
  return 0;
}

void h_batchbuild::start_client() {
  if (!m_semaphore.open(GetName())) return;
  m_mutex = true;
  write_line("start_client()");
}

void h_batchbuild::close_mutex() {
  if (!m_mutex) return;
  write_line("close mutex()");
  if (!m_parent) m_semaphore.release();
  m_semaphore.close();
  m_mutex = false;
}

h_object* CreateBatchbuild(t_create_ctx* ctx) { return new h_batchbuild(ctx); }

}  // namespace

REGISTER_CLASS("i_batchbuild", CreateBatchbuild);
