/*
 * Owns the lifetime of the one sound library and root that the audio managers of a process share.
 * OpenLibrary finds the export once and keeps it in the binding; managers enter themselves in
 * holders, and LetGo takes everything down when that set runs empty. ClearSpeech resets only the
 * phrase state and leaves the library alone.
 */
#include "audio_binding.h"

#include <dlfcn.h>

namespace audio {

t_audio_binding& Binding() {
  static t_audio_binding binding;
  return binding;
}

std::string DefaultLibraryPath() {
  Dl_info info{};
  std::string folder = ".";
  if (dladdr(reinterpret_cast<const void*>(&DefaultLibraryPath), &info) && info.dli_fname) {
    std::string file = info.dli_fname;
    const size_t slash = file.rfind('/');
    if (slash != std::string::npos) folder = file.substr(0, slash);
    // A module directly under the root, such as "/a.so", is cut to an empty string here, which
    // would turn the path into a relative one.
    if (folder.empty()) folder.assign(1, '/');
  }
  return folder + "/lib/" + plat::SOUND_LIBRARY_FILE;
}

plat::t_sound_make_object LoadLibraryExport(const std::string& path, plat::t_module_handle& module,
                                            std::string* error) {
  if (!module) {
    module = plat::load_module(path.empty() ? DefaultLibraryPath() : path, error);
    if (!module) return nullptr;
  }
  auto make = reinterpret_cast<plat::t_sound_make_object>(plat::module_symbol(module, plat::SOUND_MAKE_OBJECT));
  if (!make && error) *error = std::string("no export ") + plat::SOUND_MAKE_OBJECT;
  return make;
}

plat::t_sound_make_object OpenLibrary(std::string* error) {
  t_audio_binding& b = Binding();
  if (b.make_object) return b.make_object;
  // An opener wins over library_path and leaves module null, so LetGo then has nothing to unload.
  if (b.opener) return b.make_object = b.opener(error);
  return b.make_object = LoadLibraryExport(b.library_path, b.module, error);
}

void LetGo(const void* holder) {
  t_audio_binding& b = Binding();
  if (!b.holders.erase(holder) || !b.holders.empty()) return;
  // The root's code lives in the library, so it must be released before the unload.
  if (b.root) {
    b.root->unregister_notify(b.notify_handle);
    b.root->release();
    b.root = nullptr;
  }
  b.make_object = nullptr;
  if (b.module) {
    plat::unload_module(b.module);
    b.module = nullptr;
  }
  b.notify_message = 0;
  b.notify_handle = 0;
}

void ClearSpeech() {
  t_audio_binding& b = Binding();
  for (t_speech_entry& e : b.queue) e = t_speech_entry{};
  b.count = 0;
  b.pending = 0;
  b.current = t_speech_entry{};
}

}  // namespace audio
