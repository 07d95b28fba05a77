#include "missions_editor/sound_preview.h"

#include <cstdint>

#include "audio/audio_binding.h"
#include "h_object.h"
#include "kernel.h"
#include "missions_editor/h_missionseditor.h"

namespace {

// The sounds folder of the preview.
constexpr const char* PREVIEW_SOUNDS_FOLDER = "data/sounds/";

std::string PreviewErrorText(plat::t_sound_root* root) {
  const char* text = root->get_error_text();
  return text ? text : "";
}

}  // namespace

void t_sound_preview::load(plat::t_window window, h_object* log) {
  unload();
  // A missing file or export is no error here: the editor simply runs without the preview.
  const plat::t_sound_make_object make = audio::LoadLibraryExport(m_library, m_module, nullptr);
  if (!make) return;
  const uintptr_t scratch = reinterpret_cast<uintptr_t>(log);
  plat::t_sound_root* root = make(&scratch);
  if (!root) return;
  if (!root->init(window, 1, 2, 22050, 16, 100, 1, 0)) {
    if (log) log->Log(PreviewErrorText(root));
    root->release();
    plat::unload_module(m_module);
    m_module = nullptr;
    return;
  }
  if (!root->set_folder(PREVIEW_SOUNDS_FOLDER) && log) log->Log(PreviewErrorText(root));
  m_own_root = root;
  m_root = root;
}

void t_sound_preview::unload() {
  if (m_own_root) {
    if (m_root == m_own_root) m_root = nullptr;
    m_own_root->release();
    m_own_root = nullptr;
  }
  // Also the library whose export was missing: nothing is left loaded.
  if (m_module) {
    plat::unload_module(m_module);
    m_module = nullptr;
  }
}

plat::t_sound_root* sound_preview_root() { return missions_editor ? missions_editor->SoundPreview().root() : nullptr; }
