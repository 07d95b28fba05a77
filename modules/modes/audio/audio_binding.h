// The sound library as the module binds it: one library and one root per process, shared by
// every audio manager, and held by the managers that took the root (get_device). The library
// is shut down when the last of them lets it go, so that an audio manager of a private world
// (the menu's, the editors') never touches the sound of the running one.
//
// The speech queue, the task-file prefix, the current mission music and the saved credits
// volume belong to the library's sound and are kept here with it.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "kernel.h"
#include "media/sound_root.h"

namespace audio {

inline constexpr int32_t SPEECH_QUEUE = 24;

struct t_speech_entry {
  const char* pattern = nullptr;  // the phrase table's text; null: none
  int32_t phrase = 0;
  int32_t variant = 0;
};

struct t_audio_binding {
  plat::t_module_handle module = nullptr;
  plat::t_sound_make_object make_object = nullptr;
  plat::t_sound_root* root = nullptr;
  uint32_t notify_message = 0;
  int32_t notify_handle = 0;
  std::set<const void*> holders;  // the audio managers that hold the root

  t_speech_entry queue[SPEECH_QUEUE];
  int32_t count = 0;    // entries in use
  int32_t pending = 0;  // phrases requested and not yet finished
  t_speech_entry current;

  std::string task_prefix;    // the level name and "_"
  std::string mission_music;  // the mission music that plays; empty: none
  float credits_volume = 0.0f;
  uint32_t eax_used = 0;

  // How the library is found: by default the file SOUND_LIBRARY_FILE in the lib/ folder beside
  // the module that holds this code; a test may name another file, or hand over the export.
  std::string library_path;
  std::function<plat::t_sound_make_object(std::string* error)> opener;
};

t_audio_binding& Binding();

// The export of the library, loading it on first use; null (reason in error) when the file or
// its export is missing.
plat::t_sound_make_object OpenLibrary(std::string* error);

// Lets the root go for one holder; the last holder shuts the library down: the notification
// ends, the root is released and the library unloaded. Nothing for a non-holder.
void LetGo(const void* holder);

// The default path of the library: "<folder of this module>/lib/Dorarid.so".
std::string DefaultLibraryPath();

// Loads the library from path (DefaultLibraryPath when empty) into module, unless module already
// holds it, and finds its export. Null (reason in error) when the file cannot be loaded (module
// stays null) or has no export (module stays loaded: the caller unloads it).
plat::t_sound_make_object LoadLibraryExport(const std::string& path, plat::t_module_handle& module, std::string* error);

// Clears the speech queue, its counts and the current phrase.
void ClearSpeech();

}  // namespace audio
