// The sound source dialog (template 233): an ambient sound source's file, place, radius,
// environment, volume, distances and timing, with a preview of its file through the sound
// library (play, stop, frequency up and down) and moving the source to the front of the list.
#pragma once

#include <cstdint>
#include <string>

#include "editors/h_editor_dialog.h"

inline constexpr uint32_t SOUND_DIALOG_TEMPLATE = 233;

enum : uint32_t {
  SOUND_ID_VARIANCE = 1043,
  SOUND_ID_LIFE_MINUTES = 1055,
  SOUND_ID_LIFE_SECONDS = 1056,
  SOUND_ID_RADIUS = 1068,
  SOUND_ID_ENVIRONMENT = 1070,
  SOUND_ID_HAS_RADIUS = 1106,
  SOUND_ID_ABSOLUTE = 1107,
  SOUND_ID_LOOPED = 1108,
  SOUND_ID_3D = 1109,
  SOUND_ID_PLAY = 1110,
  SOUND_ID_STOP = 1113,
  SOUND_ID_VOLUME = 1133,
  SOUND_ID_MIN_DISTANCE = 1134,
  SOUND_ID_MAX_DISTANCE = 1135,
  SOUND_ID_COMMENT = 1162,
  SOUND_ID_FILE = 1163,
  SOUND_ID_TIME_MINUTES = 1165,
  SOUND_ID_DURATION = 1167,
  SOUND_ID_TIME_SECONDS = 1169,
  SOUND_ID_EAX = 1171,
  SOUND_ID_FREQUENCY_UP = 1188,
  SOUND_ID_FREQUENCY_DOWN = 1189,
  SOUND_ID_NUMBER = 1211,
  SOUND_ID_TO_FRONT = 1212,
};

// Whether the library mixes reverb, learnt by the first preview of a 3-D sound and kept for
// the process.
enum : int32_t { SOUND_EAX_UNKNOWN = 0, SOUND_EAX_AVAILABLE = 1, SOUND_EAX_MISSING = 2 };
extern int32_t sound_eax_state;

class h_sound_dialog : public h_editor_dialog {
 public:
  // A sound source at (x, z) when current_sound is null.
  h_sound_dialog(float x, float z);

  // The file the preview plays (empty when none).
  const std::string& Previewed() const { return m_previewed; }

 private:
  static const t_dialog_handler HANDLERS[];
  static int32_t OnInit(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnClose(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnOk(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnDelete(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnRadius(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnToFront(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnPlay(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnStop(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnFrequency(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);

  // The file named in 1163 (at most 30 characters) when it is a .wav and a library is loaded;
  // empty otherwise.
  std::string PreviewFile() const;
  // Shows seconds as whole minutes and the seconds left ("%0.1f").
  void ShowMinutes(uint32_t minutes_id, uint32_t seconds_id, double seconds) const;

  float m_x;
  float m_z;
  std::string m_previewed;
};
