/*
 * Splits the host's command line into a start spec and a bin folder, recognises a request for
 * help, and builds the texts shown for help and for fatal errors. The split parts feed the later
 * explanation of a failure, which tells apart an object that failed while running, one that failed
 * while being created, and a start that created nothing. A separate report holds numbered advice
 * from a fixed table; writing it ends the process.
 */
#include "host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <utility>

#include "kernel.h"
#include "process.h"
#include "utils.h"

namespace host {

namespace {

// The text before the first comma, trimmed of blanks and tabs; line becomes the text after it
// (empty when there is none).
std::string NextPart(std::string& line) {
  const size_t comma = line.find(',');
  // The part is an owned copy, because the next statement replaces the text the view points into.
  // Without a comma the length is npos, so the whole line is taken.
  std::string part(Trimmed(std::string_view(line).substr(0, comma), " \t"));
  line = comma == std::string::npos ? std::string() : line.substr(comma + 1);
  return part;
}

}  // namespace

// Takes the parts off the front one by one, so the order of the calls is the order of the fields.
// Text after the second comma is left in rest and is not stored here.
t_command_line SplitCommandLine(const std::string& line) {
  t_command_line out;
  std::string rest = line;
  out.start_spec = NextPart(rest);
  // The default applies only when nothing follows either. An empty line gets it, but ", bin" keeps
  // an empty spec, which FatalCause later names as the reason that nothing was created.
  if (out.start_spec.empty() && rest.empty()) out.start_spec = DEFAULT_START_SPEC;
  out.bin_folder = NextPart(rest);
  // The same rule holds for the folder: "a:b" gets the default, while "a:b, , -p" keeps an empty
  // folder, which FatalCause treats as the current one.
  if (out.bin_folder.empty() && rest.empty()) out.bin_folder = DEFAULT_BIN_FOLDER;
  return out;
}

// The switch must be the whole line apart from blanks and tabs around it, so "--help, bin" is not
// a request for help and is split like any other line.
bool AsksForHelp(const std::string& line) {
  const std::string_view asked = Trimmed(line, " \t");
  return asked == "--help" || asked == "-h" || asked == "-?";
}

std::string UsageText(const std::string& bin_folder, const std::vector<std::string>& classes) {
  // The classes a user runs as the start object, with their command lines and what they do.
  static const std::pair<const char*, const char*> STARTS[] = {
      {"i_startmode", "i_startmode:startmode, bin, -p:world.ca  runs the world of a program cache (the demo level)"},
      {"i_arcman",
       "i_arcman:arcman, bin, -<keys> -<pack> -<params>  lists, extracts, adds, deletes and compacts the "
       "records of a pack (-? for its keys)"},
      {"i_batchbuild",
       "i_batchbuild:batchbuild, bin, -b:build.pd  builds levels by the works of a work file: load, "
       "check, generate, save, pack"},
      {"i_patchman",
       "i_patchman:patchman, bin  applies its configured patch list: pack changes through the archive "
       "manager, file and folder steps"},
      {"i_editmode", "i_editmode:editmode, bin  the editors (the start object of an empty command line)"},
  };
  std::vector<std::pair<std::string, std::string>> starts;
  // Going through the table rather than the given classes keeps the table's order, lists a class
  // once even if it is given twice, and leaves out classes that have no summary here.
  for (const auto& [name, summary] : STARTS)
    if (std::find(classes.begin(), classes.end(), name) != classes.end()) starts.emplace_back(name, summary);
  std::string text =
      "Usage: bin/core \"<start object>, <bin folder>, <parameters>\"\n"
      "  Loads every module library (*.so) of the bin folder (default \"bin\") and runs the start object\n"
      "  \"<interface>:<instance>\" (default \"i_editmode:editmode\"); the parameters are the start object's.\n"
      "  bin/core --help (or -h, -?) prints this text.\n"
      "Start objects the modules of \"" +
      bin_folder + "\" offer:\n";
  if (starts.empty()) text += "  none: no module library with a start object loaded from that folder\n";
  for (const auto& [name, summary] : starts) text += "  " + name + ": " + summary + "\n";
  text += "More in the README: " CORE_README_PATH "\n";
  return text;
}

// Codes 0 to 15 have their own text, and any larger one gets the last entry. The table is static,
// so the returned reference stays valid after the call.
const std::string& FatalErrorText(uint32_t code) {
  static const std::string texts[17] = {
      "Unknown error",
      "Impossible to enable videomode.\n"
      "1 DirectX 9.0c not installed.\n"
      "2 Install last drivers for your video card.\n"
      "3 Your video card not supports DirectX 8.0+.\n"
      "4 Incorrect video settings.\n",
      "Your video card not supports required features.\n"
      "1 Install last drivers for video card.\n"
      "2 Buy new video card.\n",
      "Impossible to load texture.\n"
      "1 Set Managed textures to Yes in configurator.\n"
      "2 Re-install the game.\n",
      "Impossible to load mesh.\n"
      "1 Re-install the game.\n",
      "Impossible to load shader.\n"
      "1 Re-install the game.\n"
      "2 Install last drivers for video card.\n"
      "3 Set Vertex processing to Software in configurator.\n"
      "4 Buy new video card.\n",
      "Impossible to reset device.\n"
      "1 Restart the game.\n"
      "2 Install last drivers for video card.\n"
      "3 Install new version of DirectX.\n"
      "4 Buy new video card.\n",
      "Program cache damaged, objects linked incorrectly.\n"
      "1 Re-install the game.\n",
      "Impossible to run the game. Perhaps program cache is damaged.\n"
      "1 Re-install the game.\n",
      "Impossible to initialize the net.\n"
      "1 DirectX 9.0c is not installed.\n"
      "2 Netcard is missing or not working properly.\n"
      "3 TCP/IP is not adjusted.\n"
      "4 WinGate or familiar program is running. Disable it.\n",
      "Impossible to find POL.\n"
      "1 Some .dll in BIN folder is missing.\n"
      "2 Re-install the game.\n"
      "3 Wrong path.\n",
      "Error when generating or loading level.\n"
      "1 Re-install the game.\n"
      "2 Delete all files in LEVELS folder.\n",
      "Wrong level CRC.\n"
      "1 Re-install the game.\n"
      "2 Delete all files in LEVELS folder.\n",
      "Error when initializing sound library.\n"
      "1 Sound card is missing.\n"
      "2 DirectX 9.0c is not installed.\n"
      "3 Sound card drivers have been installed incorrectly.\n",
      "Error when initializing interface.\n"
      "1 Wrong user tank type.\n",
      "Error when reading user profile.\n"
      "1 User profile is corrupted.\n"
      "2 Profile info not match user description.\n"
      "3 File user_.pd is missing.\n",
      "Unknown error code.\n",
  };
  return texts[code < 17 ? code : 16];
}

std::string FatalReport(int32_t code) {
  // The cast turns a negative code into a huge number, so one comparison catches both ends: -1
  // becomes 4294967295 and then 16.
  uint32_t index = static_cast<uint32_t>(code);
  if (index >= 17) index = 16;
  char head[32];
  // The clamped index is printed, not the original code: 7 gives "0007:  Error:" and 99 gives
  // "0016:  Error:". With at most 16 to print, the head fits its buffer easily.
  std::snprintf(head, sizeof head, "%04u:  Error:\n", index);
  return head + FatalErrorText(index) + "\n";
}

// Goes from the latest stage back to the earliest and returns at the first cause that fits. The
// folder and modules_loaded matter only when the start created nothing, since an object that was
// being created or run had already been found.
std::string FatalCause(const errors::h_except& error, const t_command_line& parts, t_fatal_stage stage,
                       bool modules_loaded) {
  std::string cause = "fatal error " + std::to_string(error.GetCode()) + " (" + error.GetText() + "): ";
  const std::string spec = "\"" + parts.start_spec + "\"";
  if (stage == t_fatal_stage::RUNNING) return cause + "the start object " + spec + " failed in its run";
  if (stage == t_fatal_stage::CREATING) return cause + "the start object " + spec + " failed while it was created";
  if (parts.start_spec.empty()) return cause + "the start spec is empty, so nothing was created";
  // The folder as the user would look for it: absolute, without "." parts or a trailing '/'.
  std::error_code ec;
  const std::string native = plat::native_path(parts.bin_folder.empty() ? "." : parts.bin_folder);
  std::filesystem::path bin = std::filesystem::absolute(native, ec).lexically_normal();
  // A path ending in a separator has no file name, so "/x/bin/" becomes "/x/bin". The root also
  // has none, but it has no relative part either and stays "/".
  if (!bin.has_filename() && bin.has_relative_path()) bin = bin.parent_path();
  // This reads ec as absolute() left it, falling back to the native path on an error, so it must
  // come before is_directory below, which overwrites ec.
  cause += "the start spec " + spec + " created nothing from the bin folder \"" + (ec ? native : bin.string()) + "\"";
  // The folder is tested before the modules, because a missing folder also means that no module
  // loaded and is the more exact answer.
  if (!std::filesystem::is_directory(bin, ec)) return cause + ", which is not a folder";
  if (!modules_loaded) return cause + ", where no module library (*.so) loaded";
  return cause;
}

// Does not return: the process ends with status 1. The file is written before it is opened, so
// what is shown is this failure's report. std::exit does not destroy the callers' local objects,
// so nothing may rely on their destructors after this call.
void ReportFatalError(const errors::h_except& error) {
  // The report holds the code and its advice, never the exception's own text.
  const std::string report = FatalReport(error.GetCode());
  plat::write_file_replacing(FATAL_REPORT_FILE, report.data(), report.size());
  plat::open_report(FATAL_REPORT_FILE);
  std::exit(1);
}

}  // namespace host
