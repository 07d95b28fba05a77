// The player at the game window.
#include "t_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gfx.h"
#include "i_camera.h"
#include "i_cfguser.h"
#include "i_env.h"
#include "i_fastfont.h"
#include "i_meshtech.h"
#include "i_message.h"
#include "i_netclient.h"
#include "i_renderman.h"
#include "i_text.h"
#include "t_menu_records.h"
#include "t_player_hud.h"
#include "t_player_view.h"
#include "t_weapon_station.h"

namespace outside {

namespace {

// The profile service the bindings are read through, made for the read and removed after it.
constexpr const char* PROFILE_SERVICE = "i_cfguser:player_profile";
constexpr size_t MESSAGES_SHOWN = 3;
constexpr float MESSAGES_SECONDS = 5.0f;
constexpr const char* NETCLIENT = "i_netclient:netclient";
constexpr const char* SEAT_NAMES[] = {"common", "driver", "gunner", "commander", "aamg"};

}  // namespace

// The vehicle's channels, as the bindings send and read them. In a world that follows a network
// game's host the commands go to the host, for the seat the player holds; the answers are those
// of the vehicle here, which shows the host's.
class t_player::t_port final : public t_player_unit {
 public:
  t_port(h_unit& unit, i_netclient* host, const t_player_bindings& bindings)
      : m_unit(unit), m_host(host), m_bindings(bindings) {}
  void command(int32_t channel, const t_unit_value& value) override {
    if (m_host) {
      m_host->post_command(m_bindings.seat(), channel, value);
      return;
    }
    t_unit_value v = value;
    m_unit.command(channel, &v, 0);
  }
  t_unit_value query(int32_t channel) override {
    t_unit_value v;
    m_unit.query(channel, &v, 0);
    return v;
  }

 private:
  h_unit& m_unit;
  i_netclient* m_host;
  const t_player_bindings& m_bindings;
};

h_object* t_player::Find(const std::string& name) const {
  h_object* found = nullptr;
  return m_world && m_world->FindObject(name, &found) == 0 ? found : nullptr;
}

bool t_player::link(i_objman* world, h_object* self, const std::string& user_object) {
  m_world = world;
  m_self = self;
  m_vehicle.clear();
  h_object* user = Find(user_object.empty() ? "i_user:user" : user_object);
  t_msg_user record;
  if (!user || user->Message(MSG_GET_EDIT, &record) != 0 || record.vehicle.empty()) return false;
  if (!dynamic_cast<h_unit*>(Find(record.vehicle))) return false;
  m_vehicle = record.vehicle;
  m_seat = record.seat;
  m_profile = record.prefix.empty() ? "user_" : record.prefix;
  return true;
}

i_netclient* t_player::Host() const {
  auto* net = dynamic_cast<i_netclient*>(Find(NETCLIENT));
  return net && net->is_replica() ? net : nullptr;
}

h_unit* t_player::vehicle() { return m_vehicle.empty() ? nullptr : dynamic_cast<h_unit*>(Find(m_vehicle)); }

// The bindings of the profile the user object names, read by the profile service of the modes
// module, which the world reaches by name; without one (or without the file) the player has none.
void t_player::LoadBindings() {
  auto* env = dynamic_cast<i_env*>(Find("i_env:env"));
  const t_env_params* params = env ? env->get_params() : nullptr;
  std::string path = params ? params->data_folder : std::string();
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += m_profile + ".pd";
  t_msg_create create(PROFILE_SERVICE, nullptr, nullptr, 0);
  if (!m_world || m_world->Message(MSG_CREATE, &create) != 0 || !create.created) return;
  if (auto* service = dynamic_cast<i_cfguser*>(create.created)) {
    t_user_info user;
    t_controls controls;
    service->load_profile(&path, &user, &controls);
    m_bindings.set_controls(controls);
  }
  m_world->RemoveObject(create.created, nullptr);
}

bool t_player::key(uint32_t code, bool pressed) {
  h_unit* unit = vehicle();
  if (!unit || !m_started) return false;
  t_port port(*unit, Host(), m_bindings);
  return m_bindings.key(code, pressed, port);
}

void t_player::axis(uint32_t axis, float motion) {
  h_unit* unit = vehicle();
  if (!unit || !m_started) return;
  t_port port(*unit, Host(), m_bindings);
  m_bindings.axis(axis, motion, port);
}

void t_player::tick(float dt, bool input_free) {
  h_unit* unit = vehicle();
  if (!unit) return;
  m_clock += dt;
  t_port port(*unit, Host(), m_bindings);
  if (!m_started) {
    m_started = true;
    LoadBindings();
    m_bindings.take_seat(SeatFromName(m_seat), port);
    // A network game's player keeps the seat the lobby gave him: the host takes no other.
    m_bindings.lock_seat(Find(NETCLIENT) != nullptr);
  }
  if (input_free) {
    m_bindings.tick(dt, port);
    PlaceCamera();
  }
  if (m_bindings.notice_count() != m_notices_logged) {
    m_notices_logged = m_bindings.notice_count();
    Report(*unit);
  } else if (m_clock + 1e-4f >= m_next_report) {
    Report(*unit);
  }
  while (m_clock + 1e-4f >= m_next_report) m_next_report += 1.0f;
}

void t_player::Report(h_unit& unit) {
  if (!m_self) return;
  t_vec3 at;
  unit.get_position(&at);
  t_unit_value heading;
  unit.query(CH_HEADING, &heading, 0);
  float yaw = 0.0f, pitch = 0.0f;
  if (const t_vec3* line = unit.get_aim_vector()) {
    const t_vec3 d = line[1] - line[0];
    yaw = std::atan2(d.x, d.z);
    pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
  }
  t_unit_value running, gear, speed;
  unit.query(CH_ENGINE, &running, 0);
  unit.query(CH_GEAR, &gear, 0);
  speed.set_float(0.0f);
  unit.query(CH_FORWARD_SPEED, &speed, 0);
  const t_weapon_station* gun = unit.get_equipment(0);
  const uint32_t seat = m_bindings.seat();
  char line[300];
  std::snprintf(line, sizeof line,
                "player: t=%.1f s, seat %s, at (%.2f, %.2f, %.2f), heading %.4f, sight yaw %.4f pitch %.4f, engine %d, "
                "gear %d, speed %.2f m/s, shots %d",
                static_cast<double>(m_clock), seat < std::size(SEAT_NAMES) ? SEAT_NAMES[seat] : "none",
                static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
                static_cast<double>(heading.as_float()), static_cast<double>(yaw), static_cast<double>(pitch),
                running.as_bool() ? 1 : 0, gear.as_int(), static_cast<double>(speed.as_float()),
                gun ? gun->shots_fired : 0);
  m_self->Log(line);
}

// The world's camera at the seat's eye (t_player_view.h).
void t_player::PlaceCamera() {
  h_unit* unit = vehicle();
  auto* camera = dynamic_cast<i_camera*>(Find("i_camera:camera"));
  if (!unit || !camera) return;
  PlaceSeatCamera(*camera, *unit, dynamic_cast<i_meshtech*>(Find("i_meshtech:meshtech")), m_bindings.seat(),
                  m_bindings.chase_view(), m_bindings.zoom());
}

std::string t_player::Text(uint32_t number) {
  auto* text = dynamic_cast<i_text*>(Find("i_text:text"));
  return text ? text->get(number) : std::string();
}

void t_player::draw(bool input_free) {
  h_unit* unit = vehicle();
  auto* font = dynamic_cast<i_fastfont*>(Find("i_fastfont:fastfont"));
  auto* renderer = dynamic_cast<i_renderman*>(Find("i_renderman:renderman"));
  if (!input_free || !m_started || !unit || !font || !renderer) return;
  // Once a frame, whichever of the renderer's groups reaches the player first.
  const uint64_t frame = renderer->get_frames();
  if (frame == m_drawn_frame) return;
  m_drawn_frame = frame;
  plat::t_surface_desc desc;
  if (renderer->get_target_desc(&desc) != 0) return;
  t_hud_view view;
  view.width = desc.width;
  view.height = desc.height;
  view.seat = Text(SeatText(m_bindings.seat()));
  if (!m_bindings.chase_view()) view.zoom = m_bindings.zoom();
  view.reticle = !m_bindings.chase_view() && m_bindings.seat() == PLAYER_GUNNER;
  // The crew's and the game's messages for a few seconds after the last one came.
  if (auto* messages = dynamic_cast<i_message*>(Find("i_message:message"))) {
    const std::vector<t_message_req> sent = messages->sent();
    if (sent.size() != m_messages_seen) {
      m_messages_seen = sent.size();
      m_messages_at = m_clock;
    }
    if (m_messages_at >= 0.0f && m_clock - m_messages_at < MESSAGES_SECONDS)
      for (size_t i = sent.size() - std::min(sent.size(), MESSAGES_SHOWN); i < sent.size(); ++i) {
        std::string line = Text(sent[i].id);
        view.messages.push_back(line.empty() ? "message " + std::to_string(sent[i].id) : line);
      }
  }
  DrawHud(*font, *unit, view);
}

}  // namespace outside
