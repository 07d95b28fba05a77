// The sound library's root through which the missions editor previews the files of its sound
// sources. The editor owns one preview: its start-up loads the library, its destruction lets it
// go. Without a library (or with one whose root cannot be initialised) the preview is off.
#pragma once

#include <string>

#include "kernel.h"
#include "sound_root.h"
#include "ui_types.h"

class h_object;

class t_sound_preview {
 public:
  t_sound_preview() = default;
  t_sound_preview(const t_sound_preview&) = delete;
  t_sound_preview& operator=(const t_sound_preview&) = delete;
  ~t_sound_preview() { unload(); }

  // The library file load() opens; empty for the audio manager's default, the lib/ folder beside
  // the module that holds the editor.
  void set_library(std::string path) { m_library = std::move(path); }

  // Loads the sound library and makes its root, initialised for the window (22050 Hz, 16 bits per
  // sample) with the sounds folder "data/sounds/". A root that cannot be initialised is destroyed
  // and the library unloaded again (no preview); a folder it refuses keeps the root. The
  // library's error texts go to the log of the object given. A missing library or export leaves
  // the preview off. A library loaded before is let go first.
  void load(plat::t_window window, h_object* log);

  // Destroys the root load() made and unloads the library; a root set by set_root stays.
  void unload();

  // The root previews play through; null while the preview is off.
  plat::t_sound_root* root() const { return m_root; }
  // Previews through a root of the caller's (who keeps it alive while it is set) in place of a
  // loaded one; null turns the preview off.
  void set_root(plat::t_sound_root* root) { m_root = root; }

 private:
  std::string m_library;
  plat::t_module_handle m_module = nullptr;
  plat::t_sound_root* m_own_root = nullptr;  // the root made through the library's export
  plat::t_sound_root* m_root = nullptr;
};

// The running editor's preview root; null when no editor runs or its preview is off.
plat::t_sound_root* sound_preview_root();
