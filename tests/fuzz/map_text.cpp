// Map-objects text files come from users: the missions editor's import takes any bytes into the
// whole map (emptied first, or added to, as the first byte says), making the named objects in the
// mission world of an editor whose world holds the outside module's classes, without a crash, a
// hang, a field without its terminator or a list whose count is not its length; what it read is
// written as text and read again.
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "../modes/net_fixture.h"
#include "h_factory.h"
#include "missions_editor/editor_settings.h"
#include "missions_editor/files/map_text.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "notice.h"
#include "scratch.h"
#include "ui_user.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The editor's owner: it keeps the editor's log lines, dropped after each input.
t_log_objman& Owner() {
  static t_log_objman owner;
  return owner;
}

h_missionseditor& Editor() {
  static h_missionseditor* editor = [] {
    // The mission world loads the modules of the current folder's "bin": the scratch folder's,
    // holding the outside module, opened once here so that its coverage counters stay mapped.
    core::SetNotices(false);
    const std::string dir = ScratchFolder("fuzzmaptext");
    const std::filesystem::path bin = std::filesystem::path(dir) / "bin";
    std::error_code ec;
    std::filesystem::create_directories(bin, ec);
    std::filesystem::copy_file(std::filesystem::path(CORE_BIN_DIR) / "outside.so", bin / "outside.so", ec);
    dlopen((bin / "outside.so").c_str(), RTLD_NOW | RTLD_NODELETE);
    if (chdir(dir.c_str()) != 0) __builtin_trap();
    // The import writes the view settings to the user's settings store: the scratch folder's.
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    t_create_ctx ctx("missionseditor", &Owner(), nullptr, nullptr);
    auto* made = dynamic_cast<h_missionseditor*>(GetFactory()->Create("i_missionseditor", &ctx));
    Check(made != nullptr);
    return made;
  }();
  return *editor;
}

// The map model the import fills: the editor's.
t_missions_editor_state& State() { return Editor().State(); }

// A list's count is the number of its records; named records keep their terminator.
template <class T>
void CheckList(const t_counted_list<T>& list) {
  uint32_t n = 0;
  for (const T* r = list.first; r; r = r->next) {
    ++n;
    if constexpr (requires { r->Name; }) Check(std::memchr(r->Name, 0, sizeof r->Name) != nullptr);
  }
  Check(n == list.count);
}

void CheckMap() {
  CheckList(State().whole_map.labels);
  CheckList(State().whole_map.buildings);
  CheckList(State().whole_map.technics);
  CheckList(State().whole_map.mapobjects);
  CheckList(State().whole_map.ai_objects);
  CheckList(State().whole_map.roads);
  CheckList(State().whole_map.trenches);
  CheckList(State().whole_map.zones);
  CheckList(State().whole_map.sounds);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  h_missionseditor& editor = Editor();
  const bool replace = (data[0] & 1) != 0;
  State().view_settings.shift_coords = (data[0] >> 1) & 1;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  free_whole_map(State(), true);
  import_map_objects_text(State(), text, replace);
  CheckMap();
  const std::string written = format_map_objects(State(), State().whole_map, &editor.MissionWorld());
  import_map_objects_text(State(), written, true);
  CheckMap();
  free_whole_map(State(), true);
  editor.MissionWorld().Broadcast(MSG_DELETE, nullptr, nullptr);
  // What the input logged and showed is dropped, so that it ends with what it allocated freed.
  Owner().log.clear();
  plat::reset_ui();
  return 0;
}
