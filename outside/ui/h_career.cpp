// The career object: the missions of a career and the state of its players, read from
// career.txt in the environment's data folder on MSG_LINK (docs/formats.md). Lines are a keyword
// and tab-separated fields; unknown keywords, malformed lines and comments ("#") are skipped:
//   mission <level cache> <picture> <brief text ("\n" is a line break)>
//   player <name> <open mask> <done mask> <current mission>   (the first is the current player)
//   stat <kind> <count> <name>
//   rating <score> <name>
//   word <index> <value>          (career record words 0..34; word 14 is a decimal float)
// set_current writes the current player's line back, so the next world started on the same data
// folder sees the mission. The file's name ("File") comes from the program cache: an absolute one
// or one that climbs out of the data folder is refused with a notice, as the renderer's snapshot
// is, and the career is then empty and writes nothing.
#include <charconv>
#include <cstring>
#include <vector>

#include "h_factory.h"
#include "i_career.h"
#include "i_env.h"
#include "kernel.h"
#include "notice.h"
#include "path_rule.h"
#include "t_field_list.h"
#include "utils.h"

namespace {

// A career file larger than this is not read.
constexpr size_t CAREER_MAX_BYTES = 1u << 20;

struct t_career_mission {
  std::string level_cache;
  std::string picture;
  std::string text;
};

struct t_career_player {
  std::string name;
  uint32_t open_mask = 0;
  uint32_t done_mask = 0;
  uint32_t current = 0;
  size_t line = 0;  // its line in the file, rewritten by set_current
};

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t at = 0;
  while (true) {
    const size_t tab = line.find('\t', at);
    fields.push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
    if (tab == std::string_view::npos) return fields;
    at = tab + 1;
  }
}

template <class T>
bool ParseNumber(std::string_view text, T& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// The file name of a cache path ("cache\level01.ca" -> "level01.ca"), lower-cased.
std::string CacheKey(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  ToLower(name);
  return name;
}

class h_career final : public i_career {
 public:
  explicit h_career(t_create_ctx* ctx) : i_career(ctx->objman, "i_career:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_LINK, Handler(&h_career::OnLink), 0},
    };
    AddHandlers(table, std::size(table));
    t_link links[] = {Link(m_env_name, &m_env)};
    AddLinks(links, std::size(links));
  }

  int32_t select_level(uint32_t, const std::string* level_cache) override {
    t_career_player* player = Current();
    if (!level_cache || !player) return 1;
    const std::string key = CacheKey(*level_cache);
    for (size_t i = 0; i < m_missions.size(); ++i) {
      if (CacheKey(m_missions[i].level_cache) == key) {
        player->current = static_cast<uint32_t>(i);
        return 0;
      }
    }
    Log(std::string("career: no mission of ").append(*level_cache));
    return 1;
  }

  int32_t get_record(t_career_record* record) override {
    if (!record) return 1;
    *record = m_record;
    record->word[CAREER_WORD_MISSIONS] = static_cast<uint32_t>(m_missions.size());
    const t_career_player* player = Current();
    record->word[CAREER_WORD_CURRENT] = player ? player->current : 0;
    return 0;
  }

  int32_t get_statistics(std::vector<t_career_stat>* list) override {
    if (!list) return 1;
    *list = m_statistics;
    return 0;
  }

  int32_t get_mission(uint32_t index, std::string* text, std::string* picture) override {
    const bool known = index < m_missions.size();
    if (text) *text = known ? m_missions[index].text : std::string();
    if (picture) *picture = known ? m_missions[index].picture : std::string();
    return known ? 0 : 1;
  }

  uint32_t get_open_mask(const std::string& name) override {
    const t_career_player* player = Find(name);
    return player ? player->open_mask : ~0u;
  }

  int32_t remove_player(const std::string& name) override {
    for (size_t i = 0; i < m_players.size(); ++i) {
      if (m_players[i].name != name) continue;
      m_lines[m_players[i].line].clear();
      m_players.erase(m_players.begin() + static_cast<std::ptrdiff_t>(i));
      Store();
      return 0;
    }
    return 1;
  }

  int32_t set_current(uint32_t index) override {
    t_career_player* player = Current();
    if (!player) return 1;
    player->current = m_missions.empty() ? 0 : MinU(index, static_cast<uint32_t>(m_missions.size() - 1));
    std::string line = "player\t";
    line.append(player->name)
        .append("\t")
        .append(std::to_string(player->open_mask))
        .append("\t")
        .append(std::to_string(player->done_mask))
        .append("\t")
        .append(std::to_string(player->current));
    m_lines[player->line] = std::move(line);
    Store();
    return 0;
  }

  int32_t get_rating(std::vector<t_career_rating>* list) override {
    if (!list) return 1;
    *list = m_rating;
    return 0;
  }

  uint32_t get_done_mask(const std::string& name) override {
    const t_career_player* player = Find(name);
    return player ? player->done_mask : 0;
  }

 private:
  t_career_player* Current() { return m_players.empty() ? nullptr : &m_players.front(); }

  t_career_player* Find(const std::string& name) {
    for (t_career_player& p : m_players)
      if (p.name == name) return &p;
    return nullptr;
  }

  std::string Path() const {
    const std::string folder = m_env ? m_env->get_params()->data_folder : std::string();
    return folder.empty() ? m_file : plat::native_path(folder) + "/" + m_file;
  }

  int32_t OnLink(t_msg*) {
    m_missions.clear();
    m_players.clear();
    m_statistics.clear();
    m_rating.clear();
    m_lines.clear();
    m_record = t_career_record{};
    m_refused = !field_stays_inside(m_file);
    if (m_refused) {
      core::Notice("career: the \"File\" " + printable(m_file) +
                   " is absolute or leaves the data folder: no career is read or written");
      return 0;
    }
    std::string bytes;
    if (!plat::read_file(Path(), bytes, CAREER_MAX_BYTES)) {
      Log(std::string("career: cannot read ").append(Path()).append(": ").append(plat::read_problem(Path())));
      return 0;
    }
    size_t at = 0;
    while (at < bytes.size()) {
      size_t end = bytes.find('\n', at);
      if (end == std::string::npos) end = bytes.size();
      std::string line = bytes.substr(at, end - at);
      at = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      m_lines.push_back(line);
      ParseLine(line, m_lines.size() - 1);
    }
    return 0;
  }

  void ParseLine(const std::string& line, size_t number) {
    const std::vector<std::string_view> f = SplitTabs(line);
    const std::string_view key = f[0];
    if (key == "mission" && f.size() == 4) {
      std::string text;
      const std::string_view brief = f[3];
      for (size_t i = 0; i < brief.size(); ++i) {
        const bool line_break = brief[i] == '\\' && i + 1 < brief.size() && brief[i + 1] == 'n';
        text += line_break ? '\n' : brief[i];
        i += line_break ? 1 : 0;
      }
      m_missions.push_back({std::string(f[1]), std::string(f[2]), std::move(text)});
      return;
    }
    if (key == "player" && f.size() == 5) {
      t_career_player p;
      p.name = std::string(f[1]);
      p.line = number;
      if (ParseNumber(f[2], p.open_mask) && ParseNumber(f[3], p.done_mask) && ParseNumber(f[4], p.current)) {
        m_players.push_back(std::move(p));
        return;
      }
    }
    if (key == "stat" && f.size() == 4) {
      t_career_stat s;
      s.name = std::string(f[3]);
      if (ParseNumber(f[1], s.kind) && ParseNumber(f[2], s.count)) {
        m_statistics.push_back(std::move(s));
        return;
      }
    }
    if (key == "rating" && f.size() == 3) {
      t_career_rating r;
      r.name = std::string(f[2]);
      if (ParseNumber(f[1], r.score)) {
        m_rating.push_back(std::move(r));
        return;
      }
    }
    if (key == "word" && f.size() == 3) {
      uint32_t index = 0;
      if (ParseNumber(f[1], index) && index < CAREER_WORD_MISSIONS) {
        if (index == CAREER_WORD_RANK) {
          float value = 0.0f;
          if (ParseNumber(f[2], value)) {
            std::memcpy(&m_record.word[index], &value, sizeof value);
            return;
          }
        } else if (ParseNumber(f[2], m_record.word[index])) {
          return;
        }
      }
    }
    if (!key.empty() && key[0] != '#')
      Log(std::string("career: line ").append(std::to_string(number + 1)).append(" skipped"));
  }

  void Store() {
    if (m_refused) return;
    std::string bytes;
    for (const std::string& line : m_lines) {
      if (line.empty()) continue;
      bytes.append(line).append("\n");
    }
    if (!plat::write_file_replacing(Path(), bytes.data(), bytes.size(), plat::t_replace_mode::WRITABLE))
      Log(std::string("career: cannot write ").append(Path()));
  }

  void DescribeFields(t_field_list& f) override { f.links({&m_env_name}).str("file", m_file, 260); }

  std::string m_env_name = "i_env:env";
  i_env* m_env = nullptr;
  std::string m_file = "career.txt";  // "File", in the data folder
  bool m_refused = false;             // the file's name leads out of the data folder
  std::vector<std::string> m_lines;
  std::vector<t_career_mission> m_missions;
  std::vector<t_career_player> m_players;
  std::vector<t_career_stat> m_statistics;
  std::vector<t_career_rating> m_rating;
  t_career_record m_record;
};

h_object* CreateCareer(t_create_ctx* ctx) { return new h_career(ctx); }

}  // namespace

REGISTER_CLASS("i_career", CreateCareer);
