/*
 * Fills a window from the sound source being edited, writes the window back to it and plays its
 * file for a trial. HANDLERS routes each message or button to a static handler, which casts the
 * dialog back and works on the editor's shared state. OnInit shows current_sound, or defaults when
 * it is null; OnOk then creates the missing record before storing. The preview runs through
 * PreviewFile, which OnPlay and OnFrequency both ask first, and OnPlay leaves the playing file's
 * name in m_previewed for OnStop.
 */
#include "missions_editor/dialogs/map/h_sound_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "editors/editor_tools.h"
#include "missions_editor/dialogs/map_dialogs.h"
#include "missions_editor/map_objects.h"
#include "missions_editor/sound_preview.h"
#include "ui_controls.h"
#include "ui_window.h"

using namespace plat;

// Lives outside the dialog so that a later opening still knows the result: OnPlay sets it, OnInit
// reads it.
int32_t sound_eax_state = SOUND_EAX_UNKNOWN;

namespace {

// The cast holds because HANDLERS is private to this class and its own constructor passes it on.
h_sound_dialog* self(h_dialog* d) { return static_cast<h_sound_dialog*>(d); }

// The environments of the preview, by the number stored in EAXEnvironment.
const t_strings& environment_names() {
  // The position is the stored number, so 5 shows "forest". Reordering the list would change what
  // existing records mean; new names belong at the end.
  static const t_strings names = {"none",   "cave", "arena",     "hangar", "alley",
                                  "forest", "city", "mountains", "quarry", "underwater"};
  return names;
}

// Creation flags of the preview: a 2-D sound for a stereo file, a 3-D one otherwise.
constexpr uint32_t PREVIEW_FLAGS_STEREO = 0xA2;
// Differs from the stereo value in bit 0x10 alone.
constexpr uint32_t PREVIEW_FLAGS_3D = 0xB2;

// Cuts both the file name and the comment.
constexpr size_t SOUND_NAME_LIMIT = 30;
constexpr const char* EAX_MISSING_TEXT = "EAX is not available";

// 1.7 gives 1.0 and -0.2 gives 0.0; used for volume and variance.
float clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

}  // namespace

// Both frequency buttons share one handler, which tells them apart by the command id in wparam.
const t_dialog_handler h_sound_dialog::HANDLERS[] = {
    {WM_INITDIALOG, DH_MESSAGE, &h_sound_dialog::OnInit},
    {WM_CLOSE, DH_MESSAGE, &h_sound_dialog::OnClose},
    {EDITOR_ID_OK, DH_COMMAND, &h_sound_dialog::OnOk},
    {EDITOR_ID_DELETE, DH_COMMAND, &h_sound_dialog::OnDelete},
    {SOUND_ID_HAS_RADIUS, DH_COMMAND, &h_sound_dialog::OnRadius},
    {SOUND_ID_TO_FRONT, DH_COMMAND, &h_sound_dialog::OnToFront},
    {SOUND_ID_PLAY, DH_COMMAND, &h_sound_dialog::OnPlay},
    {SOUND_ID_STOP, DH_COMMAND, &h_sound_dialog::OnStop},
    {SOUND_ID_FREQUENCY_UP, DH_COMMAND, &h_sound_dialog::OnFrequency},
    {SOUND_ID_FREQUENCY_DOWN, DH_COMMAND, &h_sound_dialog::OnFrequency},
};

// The point matters only for a new source; an existing one shows its own position.
h_sound_dialog::h_sound_dialog(float x, float z) : h_editor_dialog(HANDLERS, std::size(HANDLERS)), m_x(x), m_z(z) {}

// 125.5 seconds show as 2 minutes and 5.5 seconds. OnOk does the reverse when it stores.
void h_sound_dialog::ShowMinutes(uint32_t minutes_id, uint32_t seconds_id, double seconds) const {
  const double minutes = std::floor(seconds / 60.0);
  SetNumber(minutes_id, minutes, "%.0f");
  SetNumber(seconds_id, seconds - minutes * 60.0, "%0.1f");
}

// The combos are filled before anything is chosen in them, since a choice needs its entry to
// exist.
int32_t h_sound_dialog::OnInit(h_dialog* d, t_window, t_wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  h_sound_dialog* s = self(d);
  s->FillCombo(SOUND_ID_FILE, catalogue_names(state.sound_catalogue), 0);
  s->FillCombo(SOUND_ID_ENVIRONMENT, environment_names(), 0);
  s->EnableItem(SOUND_ID_STOP, false);
  if (!sound_preview_root()) s->EnableItem(SOUND_ID_PLAY, false);
  if (const t_sound_node* c = state.current_sound) {
    s->ShowPosition(c->PosX, c->PosZ);
    s->SetText(SOUND_ID_FILE, std::string(field_text(c->SoundName, sizeof c->SoundName)));
    s->SelectCombo(SOUND_ID_ENVIRONMENT, static_cast<int32_t>(c->EAXEnvironment));
    // The box is derived from the radius and OnOk does not store it: a radius of 0 means unticked,
    // with the radius field disabled.
    s->SetChecked(SOUND_ID_HAS_RADIUS, c->Radius > 0.0f);
    if (!(c->Radius > 0.0f)) s->EnableItem(SOUND_ID_RADIUS, false);
    s->SetNumber(SOUND_ID_RADIUS, c->Radius);
    s->SetNumber(SOUND_ID_VOLUME, c->Volume);
    s->SetNumber(SOUND_ID_MIN_DISTANCE, c->MinDistance);
    s->SetNumber(SOUND_ID_MAX_DISTANCE, c->MaxDistance);
    s->SetNumber(SOUND_ID_VARIANCE, c->Variance);
    s->ShowMinutes(SOUND_ID_TIME_MINUTES, SOUND_ID_TIME_SECONDS, c->Time);
    s->ShowMinutes(SOUND_ID_LIFE_MINUTES, SOUND_ID_LIFE_SECONDS, c->LifeTime);
    s->SetText(SOUND_ID_COMMENT, std::string(field_text(c->Comment, sizeof c->Comment)));
    s->SetChecked(SOUND_ID_ABSOLUTE, c->AbsolutePosition != 0);
    s->SetChecked(SOUND_ID_3D, c->Sound3D != 0);
    s->SetChecked(SOUND_ID_LOOPED, c->Looped != 0);
    s->SetNumber(SOUND_ID_NUMBER, record_number<t_sound_node>(state.whole_map.sounds, c), "%.0f");
  } else {
    s->SetChecked(SOUND_ID_ABSOLUTE, true);
    s->ShowItem(EDITOR_ID_DELETE, false);
    s->ShowPosition(s->m_x, s->m_z);
    s->SetText(SOUND_ID_RADIUS, "0.0");
    s->EnableItem(SOUND_ID_RADIUS, false);
    s->SetText(SOUND_ID_VOLUME, "1.0");
    s->SetText(SOUND_ID_MIN_DISTANCE, "15.0");
    s->SetText(SOUND_ID_MAX_DISTANCE, "1000.0");
    // Time and life start out equal, which lets the first preview replace both with the file's
    // real duration.
    s->SetText(SOUND_ID_TIME_MINUTES, "1.0");
    s->SetText(SOUND_ID_TIME_SECONDS, "0.0");
    s->SetText(SOUND_ID_LIFE_MINUTES, "1.0");
    s->SetText(SOUND_ID_LIFE_SECONDS, "0.0");
    s->SetText(SOUND_ID_VARIANCE, "1.0");
    // Records are numbered from 0, so the count is the first number not yet taken: with three
    // sources it shows 3.
    s->SetNumber(SOUND_ID_NUMBER, state.whole_map.sounds.count, "%.0f");
  }
  // An earlier preview in this process may already have found reverb missing, so the notice is
  // shown without a new test.
  if (sound_eax_state == SOUND_EAX_MISSING) s->SetText(SOUND_ID_EAX, EAX_MISSING_TEXT);
  return 1;
}

// Silences a preview that is still running, which would otherwise play on without its Stop button.
// The root is null when no library is loaded.
int32_t h_sound_dialog::OnClose(h_dialog*, t_window, t_wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  state.dialog_open = 0;
  if (t_sound_root* root = sound_preview_root()) root->stop_all(1);
  return 1;
}

// Ticking the box overwrites the field with 10.00 and unticking with 0.00, so a radius typed
// earlier is not restored.
int32_t h_sound_dialog::OnRadius(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  h_sound_dialog* s = self(d);
  const bool on = s->IsChecked(SOUND_ID_HAS_RADIUS);
  s->EnableItem(SOUND_ID_RADIUS, on);
  s->SetText(SOUND_ID_RADIUS, on ? "10.00" : "0.00");
  return 1;
}

int32_t h_sound_dialog::OnOk(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!Clicked(wparam)) return 0;
  h_sound_dialog* s = self(d);
  // A new source joins the list first and becomes current_sound, so the code below stores new and
  // existing records alike.
  if (!state.current_sound) {
    auto* record = new t_sound_node{};
    record->PosX = s->m_x;
    record->PosZ = s->m_z;
    append_record(state.whole_map.sounds, record);
    state.current_sound = record;
  }
  t_sound_node* c = state.current_sound;
  // Zeroing the whole field first leaves no tail of a longer old name behind a shorter one.
  std::fill(std::begin(c->SoundName), std::end(c->SoundName), '\0');
  copy_field(c->SoundName, sizeof c->SoundName, dialog_text_limited(s->GetText(SOUND_ID_FILE), SOUND_NAME_LIMIT));
  s->ReadPosition(c->PosX, c->PosZ);
  c->Radius = s->ReadNumber(SOUND_ID_RADIUS);
  // A tiny or negative radius becomes exactly 0, so 0.005 reopens with the box unticked.
  if (c->Radius < 0.01f) c->Radius = 0.0f;
  c->MinDistance = s->ReadNumber(SOUND_ID_MIN_DISTANCE);
  c->MaxDistance = s->ReadNumber(SOUND_ID_MAX_DISTANCE);
  c->Variance = clamp01(s->ReadNumber(SOUND_ID_VARIANCE));
  c->Volume = clamp01(s->ReadNumber(SOUND_ID_VOLUME));
  std::fill(std::begin(c->Comment), std::end(c->Comment), '\0');
  copy_field(c->Comment, sizeof c->Comment, dialog_text_limited(s->GetText(SOUND_ID_COMMENT), SOUND_NAME_LIMIT));
  // A combo with no choice gives a negative number, which is stored as 0, "none".
  c->EAXEnvironment = static_cast<uint32_t>(std::max(0, s->ComboChoice(SOUND_ID_ENVIRONMENT)));
  // 2 minutes and 5.5 seconds are stored as 125.5 seconds.
  c->Time = s->ReadNumber(SOUND_ID_TIME_SECONDS) + s->ReadNumber(SOUND_ID_TIME_MINUTES) * 60.0f;
  c->LifeTime = s->ReadNumber(SOUND_ID_LIFE_SECONDS) + s->ReadNumber(SOUND_ID_LIFE_MINUTES) * 60.0f;
  c->AbsolutePosition = s->IsChecked(SOUND_ID_ABSOLUTE) ? 1 : 0;
  c->Sound3D = s->IsChecked(SOUND_ID_3D) ? 1 : 0;
  c->Looped = s->IsChecked(SOUND_ID_LOOPED) ? 1 : 0;
  state.selected_x = c->PosX;
  state.selected_z = c->PosZ;
  state.selected_kind = SK_SOUND;
  s->Close();
  return 1;
}

// With no current source there is nothing to remove, and the dialog just closes. Clearing
// current_sound keeps the next opening from editing the removed record.
int32_t h_sound_dialog::OnDelete(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!Clicked(wparam)) return 0;
  if (state.current_sound) remove_sound(state, state.current_sound, true);
  state.current_sound = nullptr;
  state.selected_kind = SK_NONE;
  self(d)->Close();
  return 1;
}

// The list links forward only, so the loop looks for the record whose next is this one. From A, B,
// C, moving C makes B the end, points C at A and starts the list at C. Each source that stood
// before the moved one gets a number one higher.
int32_t h_sound_dialog::OnToFront(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!Clicked(wparam)) return 0;
  t_sound_node* c = state.current_sound;
  if (!c || state.whole_map.sounds.first == c) return 1;
  for (t_sound_node* s = state.whole_map.sounds.first; s; s = s->next) {
    if (s->next != c) continue;
    s->next = c->next;
    c->next = state.whole_map.sounds.first;
    state.whole_map.sounds.first = c;
    break;
  }
  self(d)->SetNumber(SOUND_ID_NUMBER, record_number<t_sound_node>(state.whole_map.sounds, c), "%.0f");
  return 1;
}

// An empty result is the one refusal signal, and it also covers a missing library, so callers may
// use the root without testing it again. The cut comes before the test: a 32-character name loses
// the end of its ".wav" and gives an empty result. The match is case-sensitive, so ".WAV" is
// refused too.
std::string h_sound_dialog::PreviewFile() const {
  const std::string file = dialog_text_limited(GetText(SOUND_ID_FILE), SOUND_NAME_LIMIT);
  if (!sound_preview_root() || file.find(".wav") == std::string::npos) return std::string();
  return file;
}

int32_t h_sound_dialog::OnPlay(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  h_sound_dialog* s = self(d);
  const std::string file = s->PreviewFile();
  if (file.empty()) return 1;
  t_sound_root* root = sound_preview_root();
  const float volume = clamp01(s->ReadNumber(SOUND_ID_VOLUME));

  t_sound_status status;
  status.size = sizeof status;
  root->query_status(&status);
  // This load serves only to learn the duration, which is copied out before the file is unloaded;
  // the sound to be played is created separately below.
  root->load_sound(file.c_str(), 1);
  const t_loaded_sound* loaded = root->find_loaded_sound(file.c_str());
  if (!loaded) return 1;
  const double duration = loaded->duration;
  root->unload_sound(file.c_str());

  char text[96];
  // 125.5 seconds give "duration min:2,sec:5.5".
  std::snprintf(text, sizeof text, "duration min:%i,sec:%0.1f", static_cast<int32_t>(duration / 60.0),
                std::fmod(duration, 60.0));
  s->SetText(SOUND_ID_DURATION, text);
  // A time equal to the life is taken to follow it and gets the new duration as well; a different
  // time is left alone. The comparison has to come before the life fields are overwritten.
  if (s->ReadWhole(SOUND_ID_TIME_MINUTES) == s->ReadWhole(SOUND_ID_LIFE_MINUTES) &&
      s->ReadWhole(SOUND_ID_TIME_SECONDS) == s->ReadWhole(SOUND_ID_LIFE_SECONDS))
    s->ShowMinutes(SOUND_ID_TIME_MINUTES, SOUND_ID_TIME_SECONDS, duration);
  s->ShowMinutes(SOUND_ID_LIFE_MINUTES, SOUND_ID_LIFE_SECONDS, duration);

  // The file name alone decides: "wind_stereo.wav" plays as 2-D, while a name with "STEREO" in
  // capitals counts as 3-D.
  const bool stereo = file.find("stereo") != std::string::npos || file.find("Stereo") != std::string::npos;
  const uint32_t flags = stereo ? PREVIEW_FLAGS_STEREO : PREVIEW_FLAGS_3D;
  root->create_sound(file.c_str(), 0, 0, flags, t_sound_reserved{}, 1.0f, 1.0e9f);
  // Tested once per process, and only with a 3-D sound; a stereo preview leaves the answer unknown
  // for a later one.
  if ((flags & SOUND_CREATE_3D) && sound_eax_state == SOUND_EAX_UNKNOWN) {
    if (root->is_eax_supported(file.c_str())) {
      sound_eax_state = SOUND_EAX_AVAILABLE;
    } else {
      s->SetText(SOUND_ID_EAX, EAX_MISSING_TEXT);
      sound_eax_state = SOUND_EAX_MISSING;
    }
  }
  // Sound and listener share one point, so distance plays no part in what is heard.
  root->set_position(file.c_str(), 0.0f, 0.0f, 0.0f, 0);
  root->set_listener_position(0.0f, 0.0f, 0.0f, 0);
  t_eax_preset preset;
  root->set_reverb(sound_environment_preset(&preset, s->ComboChoice(SOUND_ID_ENVIRONMENT)));
  // The dialog's 0 to 1 becomes 0 to 100 here, so 0.5 is passed as 50.
  root->set_sound_level(file.c_str(), volume * 100.0f);
  // Only a successful start records the name and enables Stop.
  if (root->play(file.c_str(), s->IsChecked(SOUND_ID_LOOPED) ? 1 : 0, 1, 0)) {
    s->m_previewed = file;
    s->EnableItem(SOUND_ID_STOP, true);
  }
  return 1;
}

// Stops the remembered file rather than the one in the field, which may have been changed since
// Play.
int32_t h_sound_dialog::OnStop(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  h_sound_dialog* s = self(d);
  t_sound_root* root = sound_preview_root();
  if (root && !s->m_previewed.empty()) root->stop(s->m_previewed.c_str(), 1);
  s->EnableItem(SOUND_ID_STOP, false);
  return 1;
}

// Moves the frequency of the file now named in the dialog by 1000 a click, so 22050 becomes 23050
// or 21050.
int32_t h_sound_dialog::OnFrequency(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  h_sound_dialog* s = self(d);
  const std::string file = s->PreviewFile();
  if (file.empty()) return 1;
  int32_t frequency = 0;
  t_sound_root* root = sound_preview_root();
  root->get_frequency(file.c_str(), &frequency);
  frequency += lo_word(wparam) == SOUND_ID_FREQUENCY_UP ? 1000 : -1000;
  root->set_frequency(file.c_str(), frequency);
  return 1;
}
