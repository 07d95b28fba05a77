// The screenshot effect: each take writes the renderer's last frame to the first free
// "shot_NNNN.bmp" of its folder ("Folder", by default "screenshots" below the game folder; empty
// for the game folder itself), making the folder. The folder comes from the program cache: an
// absolute one or one that climbs out of the game folder is refused with a notice, as the
// renderer's snapshot is.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "h_factory.h"
#include "i_renderman.h"
#include "i_scrshoteff.h"
#include "kernel.h"
#include "notice.h"
#include "path_rule.h"
#include "t_field_list.h"

namespace {

constexpr uint32_t SHOT_NUMBERS = 10000;  // shot_0000 .. shot_9999

class h_scrshoteff final : public i_scrshoteff {
 public:
  explicit h_scrshoteff(t_create_ctx* ctx) : i_scrshoteff(ctx->objman, "i_scrshoteff:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    t_link links[] = {Link(m_renderman_name, &m_renderman)};
    AddLinks(links, std::size(links));
  }

  int32_t take(int32_t) override {
    if (!m_renderman) return 1;
    if (!field_stays_inside(m_folder)) {
      core::Notice("scrshoteff: the \"Folder\" " + printable(m_folder) +
                   " is absolute or leaves the game folder: no screenshot is written");
      return 1;
    }
    std::error_code ec;
    if (!m_folder.empty()) std::filesystem::create_directories(plat::native_path(m_folder), ec);
    for (; m_next < SHOT_NUMBERS; ++m_next) {
      char number[24];
      std::snprintf(number, sizeof number, "shot_%04u.bmp", m_next);
      std::string name = m_folder;
      if (!name.empty() && name.back() != '/' && name.back() != '\\') name += '/';
      name.append(number);
      if (plat::file_exists(name)) continue;
      if (m_renderman->save_frame(name) != 0) {
        std::string line = "screenshot: cannot write ";
        Log(line.append(name));
        return 1;
      }
      m_last = name;
      ++m_next;
      std::string line = "screenshot: ";
      Log(line.append(m_last));
      return 0;
    }
    return 1;
  }

  const std::string& last_path() override { return m_last; }

 private:
  void DescribeFields(t_field_list& f) override { f.links({&m_renderman_name}).str("folder", m_folder, 260); }

  std::string m_renderman_name = "i_renderman:renderman";
  i_renderman* m_renderman = nullptr;
  std::string m_folder = "screenshots";  // "Folder"
  uint32_t m_next = 0;                   // the number tried first
  std::string m_last;
};

h_object* CreateScrshoteff(t_create_ctx* ctx) { return new h_scrshoteff(ctx); }

}  // namespace

REGISTER_CLASS("i_scrshoteff", CreateScrshoteff);
