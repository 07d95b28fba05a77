// The patch manager "i_patchman": the console tool that applies a patch list. The list's pack
// changes go line by line to the archive manager linked beside it; its file and folder steps go
// into the temporary folder and into the installation folder. The folders and the list come from
// the program cache the tool was saved in: each must lie inside the game folder (the current
// folder), or nothing is patched. Every path a list names is taken inside its base folder: a
// field that would lead out is refused.
#include <string>
#include <vector>

#include "console_tool.h"
#include "h_factory.h"
#include "h_pdfile.h"
#include "h_prop_dialog.h"
#include "i_arcman.h"
#include "ignore_message.h"
#include "notice.h"
#include "patch_files.h"
#include "path_rule.h"
#include "streams.h"
#include "t_field_list.h"
#include "t_prop_item.h"
#include "utils.h"

namespace {

// The codes of the main_patch and install_patch lines.
enum t_patch_op : uint32_t {
  PO_REMOVE_FILE = 0,
  PO_COPY_FILE = 1,
  PO_CREATE_DIR = 2,
  PO_REMOVE_DIR = 3,
  PO_COPY_DIR = 4,
};
constexpr uint32_t PO_NONE = 0xFFFFFFFFu;

// A stored setting is a path; no longer one is read.
constexpr uint32_t MAX_SETTING = 4096;

class h_patchman final : public h_object {
 public:
  explicit h_patchman(t_create_ctx* ctx);
  ~h_patchman() override { close_tool_console(m_console); }

 protected:
  void DescribeFields(t_field_list& f) override {
    f.links({&m_arcman_name})
        .str("temporary directory", m_temp_dir, MAX_SETTING)
        .str("patch directory", m_patch_dir, MAX_SETTING)
        .str("installation directory", m_install_dir, MAX_SETTING)
        .str("patch config file", m_config, MAX_SETTING)
        .str("pak file name", m_pak, MAX_SETTING);
  }

 private:
  int32_t OnRun(t_msg*) {
    open_tool_console(m_console);
    m_failed = false;
    // The text after the first "-" of the command line names no patch list: the configured one
    // is read.
    if (settings_stay_inside()) run_patch(m_config);
    // The host ends with a non-zero status when a step failed.
    return m_failed ? 1 : 0;
  }
  int32_t OnLink(t_msg* msg) { return ignore_message(this, msg); }
  int32_t OnEdit(t_msg* msg);
  int32_t OnDefaults(t_msg*) {
    set_defaults();
    return 0;
  }
  int32_t OnFileFound(t_msg* msg);

  void set_defaults();
  // An "ERROR:" line marks the run failed and goes to standard error as a notice too.
  void write_line(const std::string& text) {
    write_tool_line(m_console, text);
    if (text.rfind("ERROR:", 0) != 0) return;
    m_failed = true;
    core::Notice("patchman: " + text);
  }
  // Whether the three folders and the patch list, links resolved, lie inside the game folder; an
  // "ERROR:" line for each that does not.
  bool settings_stay_inside();
  // Whether the path (only its folder, when `folder_only`), links resolved, stays inside the
  // base; an "ERROR:" line when it does not.
  bool stays_inside(const std::string& base, const std::string& path, bool folder_only);
  void run_patch(const std::string& file);
  void process_line(const std::string& statement, const std::string& base);
  // The step of a line whose paths have passed the rule.
  void run_step(uint32_t op);
  void copy_file(const std::string& destination, const std::string& source);
  void remove_file(const std::string& path);
  void create_folder(const std::string& path);

  std::string m_arcman_name = "i_arcman:arcman";
  i_arcman* m_arcman = nullptr;
  t_tool_console m_console;
  uint32_t m_op = PO_NONE;
  bool m_failed = false;
  std::string m_base;  // the base folder of the line being worked
  std::string m_temp_dir, m_patch_dir, m_install_dir, m_config, m_pak;
  std::string m_source, m_destination;
};

h_patchman::h_patchman(t_create_ctx* ctx) : h_object(ctx->objman, "i_patchman:" + ctx->instance, OF_CACHED) {
  set_defaults();
  LoadFields(ctx);
  const t_link links[] = {Link(m_arcman_name, &m_arcman, LF_CRITICAL)};
  AddLinks(links, std::size(links));
  static const t_handler_entry table[] = {
      {MSG_RUN, Handler(&h_patchman::OnRun), 0},
      {MSG_LINK, Handler(&h_patchman::OnLink), 0},
      {MSG_EDIT, Handler(&h_patchman::OnEdit), 0},
      {MSG_DEFAULTS, Handler(&h_patchman::OnDefaults), 0},
      {MSG_FILE_FOUND, Handler(&h_patchman::OnFileFound), 0},
  };
  AddHandlers(table, std::size(table));
}

void h_patchman::set_defaults() {
  m_temp_dir = "ze9patch/";
  m_patch_dir = "patchdata\\";
  m_install_dir = "./";
  m_config = "patchdata\\config\\patch.pd";
  m_pak = "ze9.pk1";
}

int32_t h_patchman::OnEdit(t_msg* msg) {
  t_prop_item items[] = {
      {PT_FOLDER, &m_temp_dir, "Temporary directory for patching"},
      {PT_FOLDER, &m_patch_dir, "Patch directory"},
      {PT_FOLDER, &m_install_dir, "Installation directory"},
      {PT_FILE_OPEN, &m_pak, "Pak file name"},
      {PT_FILE_OPEN, &m_config, "Patch config file"},
  };
  const int32_t result = EditProperties(this, msg, items, std::size(items));
  if (result != 0) return result;
  // The two base folders keep their folder part: what follows the last separator goes.
  std::string file;
  SplitPath(std::string(m_temp_dir), m_temp_dir, file);
  SplitPath(std::string(m_install_dir), m_install_dir, file);
  return 0;
}

void h_patchman::run_patch(const std::string& file) {
  h_pdfile pd;
  pd.Load(file);
  patch_create_folder(m_temp_dir);
  t_pd_handle block;
  std::vector<std::string> statements;
  if (pd.FindBlock("data_patch", nullptr, &block)) {
    write_line("Load data patch");
    pd.ReadStatements(&*block, &statements);
    for (const std::string& statement : statements) {
      // A line is written as on the archive manager's command line, "-<keys> -<pack> -<params>":
      // the manager takes the text after the first "-", as its own start does.
      std::string args(Trimmed(statement, " \t"));
      if (!args.empty() && args[0] == '-') args.erase(0, 1);
      // The archive manager's own lines are dropped here: its failure is told in its place.
      if (!m_arcman || m_arcman->process(args.c_str(), m_temp_dir.c_str()) != 0)
        write_line("ERROR:Data patch failed: " + statement);
    }
  }
  if (pd.FindBlock("main_patch", nullptr, &block)) {
    write_line("Load main patch");
    statements.clear();
    pd.ReadStatements(&*block, &statements);
    for (const std::string& statement : statements) process_line(statement, m_temp_dir);
  }
  if (pd.FindBlock("install_patch", nullptr, &block)) {
    write_line("Load install patch");
    statements.clear();
    pd.ReadStatements(&*block, &statements);
    for (const std::string& statement : statements) process_line(statement, m_install_dir);
  }
}

void h_patchman::process_line(const std::string& statement, const std::string& base) {
  write_line("Process " + statement);
  h_pdfile scanner;
  uint32_t op = PO_NONE;
  std::string first, second;
  scanner.Scan(statement, "uss", &op, &first, &second);
  m_op = op;
  if (op > PO_COPY_DIR) {
    write_line("WARNING: Unknown operation!");
    return;
  }
  // Every field the step uses must stay inside its base folder and name something below it: a
  // step on the base folder itself would empty or overwrite the whole of it.
  const bool uses_source = op == PO_COPY_FILE || op == PO_COPY_DIR;
  for (const std::string* field : {&first, uses_source ? &second : nullptr}) {
    if (field && !field_stays_inside(*field)) {
      m_op = PO_NONE;
      write_line("ERROR:Path " + printable(*field) + " leaves its folder, skipped!");
      return;
    }
    if (field && !names_an_entry(*field)) {
      m_op = PO_NONE;
      write_line("ERROR:Path \"" + printable(*field) + "\" names no file or folder, skipped!");
      return;
    }
  }
  m_base = base;
  m_destination = base + first;
  m_source = m_patch_dir + second;
  // A link on the way may lead elsewhere: the target's folder, and a source, resolved, must stay
  // inside their base folders too.
  if (!stays_inside(m_base, m_destination, true) || (uses_source && !stays_inside(m_patch_dir, m_source, false))) {
    m_op = PO_NONE;
    return;
  }
  run_step(op);
}

void h_patchman::run_step(uint32_t op) {
  switch (op) {
    case PO_REMOVE_FILE:
      write_line("Remove file " + m_destination);
      remove_file(m_destination);
      break;
    case PO_COPY_FILE:
      write_line("Copy file form " + m_source + " to " + m_destination);
      copy_file(m_destination, m_source);
      break;
    case PO_CREATE_DIR:
      write_line("Create directory " + m_destination);
      create_folder(m_destination);
      break;
    case PO_REMOVE_DIR:
      write_line("Remove directory " + m_destination);
      // A link is refused, so nothing it leads to is emptied.
      if (!patch_is_link(m_destination)) EnumFiles(m_destination, "*.*", this, false);
      if (!patch_remove_folder(m_destination)) write_line("ERROR:Unable to remove directory " + m_destination + "!");
      break;
    case PO_COPY_DIR:
      write_line("Copy directory " + m_destination);
      create_folder(m_destination);
      EnumFiles(m_source, "*.*", this, false);
      break;
    default: break;
  }
}

int32_t h_patchman::OnFileFound(t_msg* msg) {
  auto* file = AsRecord<t_msg_file>(msg);
  if (!file) return 0;
  if (m_op == PO_REMOVE_DIR) {
    remove_file(file->path);
  } else if (m_op == PO_COPY_DIR) {
    std::string target = file->path;
    const size_t at = target.find(m_source);
    if (at == std::string::npos) return 0;
    target.replace(at, m_source.size(), m_destination);
    copy_file(target, file->path);
  }
  return 0;
}

bool h_patchman::settings_stay_inside() {
  const struct {
    const char* label;
    const std::string& path;
  } settings[] = {
      {"temporary directory", m_temp_dir},
      {"patch directory", m_patch_dir},
      {"installation directory", m_install_dir},
      {"patch config file", m_config},
  };
  bool inside = true;
  for (const auto& s : settings) {
    // A folder the picker chose is absolute: it passes when it lies inside the game folder.
    if (!has_control(s.path) && resolves_inside(".", s.path)) continue;
    write_line(std::string("ERROR:The ") + s.label + " " + printable(s.path) + " lies outside the game folder!");
    inside = false;
  }
  return inside;
}

bool h_patchman::stays_inside(const std::string& base, const std::string& path, bool folder_only) {
  std::string checked = path;
  if (folder_only) {
    while (!checked.empty() && (checked.back() == '/' || checked.back() == '\\')) checked.pop_back();
    const size_t slash = checked.find_last_of("/\\");
    checked = slash == std::string::npos ? base : checked.substr(0, slash + 1);
  }
  if (resolves_inside(base, checked)) return true;
  write_line("ERROR:Path " + printable(path) + " leads outside its folder through a link, skipped!");
  return false;
}

void h_patchman::copy_file(const std::string& destination, const std::string& source) {
  // The files of a copied folder are checked one by one: any of them may be a link.
  if (!stays_inside(m_patch_dir, source, false) || !stays_inside(m_base, destination, true)) return;
  if (!patch_copy_file(source, destination)) write_line("ERROR:Unable to copy " + source + " to " + destination + "!");
}

void h_patchman::remove_file(const std::string& path) {
  if (!stays_inside(m_base, path, true)) return;
  if (!patch_remove_file(path)) write_line("ERROR:Unable to remove " + path + "!");
}

void h_patchman::create_folder(const std::string& path) {
  if (!patch_create_folder(path)) write_line("ERROR:Unable to create directory " + path + "!");
}

h_object* CreatePatchman(t_create_ctx* ctx) { return new h_patchman(ctx); }

}  // namespace

REGISTER_CLASS("i_patchman", CreatePatchman);
