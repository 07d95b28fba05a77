// The intro movie "i_movies": the working object of the intro world. When the game window is
// ready it makes the window a full-screen popup and plays the "Video file" in it; when the movie
// has played to its end, or at a key, it releases the player, gives the window its own style and
// place again (out of full screen), starts a new host on the "Menu cache" and closes the window. Whatever fails closes
// the window without starting a host.
#include <string>

#include "h_factory.h"
#include "h_prop_dialog.h"
#include "i_objman.h"
#include "i_window.h"
#include "kernel.h"
#include "movie.h"
#include "notice.h"
#include "start/h_startmode.h"
#include "t_field_list.h"
#include "ui_window.h"

namespace {

constexpr const char* VIDEO_MESSAGE_NAME = "VideoPlayback";
// A video name this long or longer is refused (the player's name buffer holds 259 characters).
constexpr size_t VIDEO_NAME_MAX = 260;

class h_movies final : public h_object {
 public:
  explicit h_movies(t_create_ctx* ctx) : h_object(ctx->objman, "i_movies:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    t_link links[] = {Link(m_window_name, &m_window, LF_CRITICAL)};
    AddLinks(links, std::size(links));
    static const t_handler_entry table[] = {
        {MSG_EDIT, Handler(&h_movies::OnEdit), 0},        {MSG_DEFAULTS, Handler(&h_movies::OnDefaults), 0},
        {MSG_LINK, Handler(&h_movies::OnLink), 0},        {MSG_WINDOW, Handler(&h_movies::OnWindow), 0},
        {MSG_GET_EDIT, Handler(&h_movies::OnNothing), 0}, {MSG_SET_EDIT, Handler(&h_movies::OnNothing), 0},
    };
    AddHandlers(table, std::size(table));
  }

  ~h_movies() override {
    Log("DESTRUCTOR. calling CloseInterfaces()");
    CloseInterfaces();
    Log("ok.");
  }

 private:
  int32_t OnNothing(t_msg*) { return 0; }

  int32_t OnEdit(t_msg* msg) {
    t_prop_item items[] = {
        {PT_STRING, &m_video_file, "Video file"},
        {PT_BOOL32, &m_auto_play, "Auto play"},
        {PT_STRING, &m_menu_cache, "Menu cache"},
    };
    return EditProperties(this, msg, items, std::size(items));
  }

  int32_t OnDefaults(t_msg*) {
    m_video_file = "data\\video\\intro.avi";
    m_auto_play = 1;
    m_menu_cache = "cache\\menu.ca";
    CloseInterfaces();
    m_audio_only = false;
    m_movie_window = nullptr;
    return 0;
  }

  int32_t OnLink(t_msg*) {
    m_window->add_group(&m_group, nullptr);
    if (m_owner) m_owner->AddToGroup(this, m_group.c_str());
    return 0;
  }

  int32_t OnWindow(t_msg* msg) {
    auto* w = AsRecord<t_msg_window>(msg);
    if (!w) return 0;
    if (w->message == WINDOW_MSG_READY) {
      Start(w->window);
    } else if (m_video_message != 0 && w->message == m_video_message) {
      VideoEvents();
    } else if (w->message == plat::WM_PAINT) {
      plat::t_paint paint;
      plat::begin_paint(w->window, paint);
      if (m_player && !m_audio_only) m_player->repaint(m_movie_window);
      plat::end_paint(w->window, paint);
    } else if (w->message == plat::WM_KEYDOWN) {
      Log("WM_KEYDOWN. calling CloseInterfaces()");
      CloseInterfaces();
      Log("ok. calling StartMenuAndExit()");
      StartMenuAndExit();
    }
    return 0;
  }

  void Start(plat::t_window window) {
    if (!m_auto_play) {
      plat::post_message(window, plat::WM_CLOSE);
      return;
    }
    m_graph_built = true;
    const bool system = plat::movie_system_start();
    m_system_started = system;
    const bool renderer = plat::movie_renderer_available();
    m_video_message = plat::register_window_message(VIDEO_MESSAGE_NAME);
    if (!system || !renderer || m_video_message == 0) {
      plat::post_message(window, plat::WM_CLOSE);
      return;
    }
    // The window's own style and place, which it takes back when the movie ends.
    if (plat::is_window(window)) {
      m_window_style = plat::get_window_long(window, plat::GWL_STYLE);
      m_window_placed = plat::get_window_rect(window, m_window_rect);
    }
    const bool popup =
        plat::is_window(window) &&
        (plat::set_window_long(window, plat::GWL_STYLE,
                               static_cast<intptr_t>(plat::WS_POPUP | plat::WS_VISIBLE | plat::WS_CLIPCHILDREN)),
         true) &&
        plat::set_window_pos(window, nullptr, 0, 0, plat::get_system_metrics(plat::SM_CXSCREEN),
                             plat::get_system_metrics(plat::SM_CYSCREEN), plat::SWP_SHOWWINDOW);
    if (!popup) plat::post_message(window, plat::WM_CLOSE);
    m_movie_window = window;
    std::string reason;
    if (!Play(&reason)) {
      core::Notice("cannot play " + m_video_file + ": " + reason);
      Log("cannot play " + m_video_file + ": " + reason);
      plat::post_message(window, plat::WM_CLOSE);
    }
  }

  bool Play(std::string* reason) {
    if (m_video_file.size() >= VIDEO_NAME_MAX) {
      *reason = "a name of " + std::to_string(m_video_file.size()) + " characters is too long";
      return false;
    }
    m_player = std::make_unique<plat::t_movie_player>();
    m_player->set_clipping_window(m_movie_window);
    m_player->set_border_color(0);
    if (!m_player->open(plat::native_path(m_video_file))) {
      *reason = m_player->error();
      return false;
    }
    int32_t width = 0, height = 0;
    if (m_player->native_size(&width, &height) == plat::MOVIE_NO_INTERFACE || (width == 0 && height == 0)) {
      m_audio_only = true;
      *reason = "no picture";
      return false;
    }
    m_player->set_notify_window(m_movie_window, m_video_message);
    plat::t_rect client;
    plat::get_client_rect(m_movie_window, client);
    m_player->set_position(client);
    plat::show_window(m_movie_window, plat::SW_SHOWNORMAL);
    plat::update_window(m_movie_window);
    plat::set_foreground_window(m_movie_window);
    plat::set_focus(m_movie_window);
    if (m_player->run() != plat::MOVIE_OK) {
      *reason = "the movie does not run";
      return false;
    }
    plat::set_focus(m_movie_window);
    return true;
  }

  void VideoEvents() {
    if (!m_player) return;
    plat::t_movie_event event;
    while (m_player && m_player->get_event(event)) {
      if (event.code != plat::MOVIE_EC_COMPLETE) continue;
      Log("EC_COMPLETE. calling CloseInterfaces()");
      CloseInterfaces();
      Log("ok. calling StartMenuAndExit()");
      StartMenuAndExit();
      return;
    }
  }

  // Releases the player and everything it holds.
  void CloseInterfaces() {
    if (!m_graph_built) return;
    m_graph_built = false;
    if (m_player) {
      m_player->set_notify_window(nullptr, 0);
      m_player->stop();
      m_player.reset();
    }
    if (m_system_started) plat::movie_system_stop();
    m_system_started = false;
    RestoreWindow();
  }

  // Gives the movie's window its own style and place again (out of full screen).
  void RestoreWindow() {
    if (!m_window_placed || !plat::is_window(m_movie_window)) return;
    m_window_placed = false;
    plat::set_window_long(m_movie_window, plat::GWL_STYLE, m_window_style);
    plat::set_window_pos(m_movie_window, nullptr, m_window_rect.left, m_window_rect.top, m_window_rect.width(),
                         m_window_rect.height(), 0);
  }

  void StartMenuAndExit() {
    // A second key before the window has closed starts no second host.
    if (m_menu_started) return;
    m_menu_started = true;
    const std::string line = StartLine(m_menu_cache);
    Log(line);
    Log(" before shellexecute()");
    static const std::string host = "bin\\core.exe", verb = "open";
    if (m_owner) m_owner->Execute(host, 0, &line, nullptr, nullptr, &verb, 3);
    Log(" before PostMessage()");
    plat::post_message(m_movie_window, plat::WM_CLOSE);
  }

  void DescribeFields(t_field_list& f) override {
    f.links({&m_window_name})
        .str("video file", m_video_file)
        .u32("auto play", m_auto_play)
        .str("menu cache", m_menu_cache);
  }

  std::string m_group;  // the window group: empty, never set
  std::string m_window_name = "i_window:window";
  i_window* m_window = nullptr;
  std::string m_video_file = "data\\video\\intro.avi";  // "Video file"
  uint32_t m_auto_play = 1;                             // "Auto play"
  std::string m_menu_cache = "cache\\menu.ca";          // "Menu cache"

  bool m_graph_built = false;
  bool m_system_started = false;
  bool m_audio_only = false;
  bool m_menu_started = false;
  plat::t_window m_movie_window = nullptr;
  // The window's style and place before the movie made it a full-screen popup.
  intptr_t m_window_style = 0;
  plat::t_rect m_window_rect;
  bool m_window_placed = false;
  uint32_t m_video_message = 0;
  std::unique_ptr<plat::t_movie_player> m_player;
};

h_object* CreateMovies(t_create_ctx* ctx) { return new h_movies(ctx); }

}  // namespace

REGISTER_CLASS("i_movies", CreateMovies);
