#include "missions_editor/sound_preview.h"

#include <cstdint>

#include "audio/audio_binding.h"
#include "h_object.h"
#include "kernel.h"

plat::t_sound_root* sound_preview = nullptr;
std::string sound_preview_library;

namespace {

// The library the start-up loaded and the root made through its export.
plat::t_module_handle preview_module = nullptr;
plat::t_sound_root* preview_root = nullptr;
const h_object* preview_owner = nullptr;  // the editor whose start-up loaded it

// The sounds folder of the preview.
constexpr const char* PREVIEW_SOUNDS_FOLDER = "data/sounds/";

std::string PreviewErrorText(plat::t_sound_root* root) {
  const char* text = root->get_error_text();
  return text ? text : "";
}

}  // namespace

void sound_preview_load(plat::t_window window, h_object* editor) {
  sound_preview_unload(preview_owner);
  preview_owner = editor;
  // A missing file or export is no error here: the editor simply runs without the preview.
  const plat::t_sound_make_object make = audio::LoadLibraryExport(sound_preview_library, preview_module, nullptr);
  if (!make) return;
  const uintptr_t scratch = reinterpret_cast<uintptr_t>(editor);
  plat::t_sound_root* root = make(&scratch);
  if (!root) return;
  if (!root->init(window, 1, 2, 22050, 16, 100, 1, 0)) {
    if (editor) editor->Log(PreviewErrorText(root));
    root->release();
    plat::unload_module(preview_module);
    preview_module = nullptr;
    return;
  }
  if (!root->set_folder(PREVIEW_SOUNDS_FOLDER) && editor) editor->Log(PreviewErrorText(root));
  preview_root = root;
  sound_preview = root;
}

void sound_preview_unload(const h_object* editor) {
  if (editor != preview_owner) return;
  preview_owner = nullptr;
  if (preview_root) {
    if (sound_preview == preview_root) sound_preview = nullptr;
    preview_root->release();
    preview_root = nullptr;
  }
  // Also the library whose export was missing: nothing is left loaded.
  if (preview_module) {
    plat::unload_module(preview_module);
    preview_module = nullptr;
  }
}
