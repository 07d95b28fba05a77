// Test module "testinput": i_inputprobe writes every key, character and mouse message of the game
// window to "input.txt" in the current folder, one line each ("key down 84", "char 116",
// "move 100 50", "button down left 100 50", "wheel 120"), so that a test sees what the world saw.
#include <cstdio>
#include <string>

#include "h_factory.h"
#include "i_objman.h"
#include "i_window.h"
#include "t_field_list.h"
#include "ui_types.h"

namespace {

// Turns window messages into text lines by joining a message group that it first registers with
// the window. The constructor loads the window's name before building the link from it, OnLink
// uses the linked pointer to set up the group, and OnWindow then formats each message it gets.
// Nothing is kept between messages: the file is the only result.
class h_inputprobe final : public h_object {
 public:
  explicit h_inputprobe(t_create_ctx* ctx) : h_object(ctx->objman, "i_inputprobe:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_LINK, Handler(&h_inputprobe::OnLink), 0},
        {MSG_WINDOW, Handler(&h_inputprobe::OnWindow), 0},
    };
    AddHandlers(table, std::size(table));
    const t_link links[] = {Link(m_window_name, &m_window, LF_CRITICAL)};
    AddLinks(links, std::size(links));
  }

  void DescribeFields(t_field_list& f) override { f.links({&m_window_name}); }

 private:
  int32_t OnLink(t_msg*) {
    const std::string group = "inputprobe";
    // The group is made known to the window here and joined on the next line under the same name;
    // both are needed for window messages to reach OnWindow.
    m_window->add_group(&group, nullptr);
    m_owner->AddToGroup(this, group.c_str());
    return 0;
  }

  int32_t OnWindow(t_msg* msg) {
    auto* w = AsRecord<t_msg_window>(msg);
    if (!w) return 1;
    // The casts through int16_t keep the sign, so a low word of 0xFFFF gives -1, not 65535. An
    // lparam of 0x00320064 gives x = 100 and y = 50.
    const int x = static_cast<int16_t>(w->lparam & 0xFFFF), y = static_cast<int16_t>((w->lparam >> 16) & 0xFFFF);
    char line[80] = "";
    switch (w->message) {
      case plat::WM_KEYDOWN:
      case plat::WM_SYSKEYDOWN: std::snprintf(line, sizeof line, "key down %u", unsigned(w->wparam)); break;
      case plat::WM_KEYUP:
      case plat::WM_SYSKEYUP: std::snprintf(line, sizeof line, "key up %u", unsigned(w->wparam)); break;
      case plat::WM_CHAR: std::snprintf(line, sizeof line, "char %u", unsigned(w->wparam)); break;
      case plat::WM_MOUSEMOVE: std::snprintf(line, sizeof line, "move %d %d", x, y); break;
      case plat::WM_LBUTTONDOWN: std::snprintf(line, sizeof line, "button down left %d %d", x, y); break;
      case plat::WM_LBUTTONUP: std::snprintf(line, sizeof line, "button up left %d %d", x, y); break;
      case plat::WM_RBUTTONDOWN: std::snprintf(line, sizeof line, "button down right %d %d", x, y); break;
      case plat::WM_RBUTTONUP: std::snprintf(line, sizeof line, "button up right %d %d", x, y); break;
      case plat::WM_MOUSEWHEEL:
        // The wheel distance is the signed high word of wparam: 0x0078 gives 120 and 0xFF88 gives
        // -120.
        std::snprintf(line, sizeof line, "wheel %d", static_cast<int16_t>((w->wparam >> 16) & 0xFFFF));
        break;
      default: return 0;
    }
    // Append mode keeps earlier lines, and closing after each one makes it readable at once.
    if (FILE* f = std::fopen("input.txt", "a")) {
      std::fprintf(f, "%s\n", line);
      std::fclose(f);
    }
    return 0;
  }

  std::string m_window_name = "i_window:window";
  i_window* m_window = nullptr;
};

h_object* Create(t_create_ctx* ctx) { return new h_inputprobe(ctx); }

}  // namespace

REGISTER_CLASS("i_inputprobe", Create);
