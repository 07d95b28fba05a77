// The career object: the missions of a career (career.txt, t_career_data.h) and the players who
// play it (the state file, t_career_state.h), both in the environment's data folder (their
// names, "File" and "State file", come from the program cache: one that is absolute or climbs
// out of the data folder is refused with a notice, and the career is then empty and writes
// nothing).
//
// The current player is the one the main menu selected: the name of the data folder's working
// profile "user_.pd" (the first known player when there is none). A player the career has not
// met has the first mission open and nothing done.
//
// In a mission's world the career also links the end-of-mission menu and the game window: once
// a frame it asks the menu for its page, and the first time that page is the win or the defeat
// page it records the result for the current player: the mission (the one whose level cache the
// world was loaded from, the player's current mission first), its counts in the career record,
// the units the player's unit destroyed (from the statistics service) in the statistics list,
// and on a win the mission marked done and the mission the career's data names opened and made
// current.
//
// The state file is replaced whole (temporary file and rename) after every change. A state file
// that cannot be read whole (cut short, a count or length out of bounds, another version, over
// 1 MiB) is refused with a log line naming the reason: the career starts fresh and leaves the
// file as it is. It is never written over: the next mission's result first renames it to
// "<state file>.refused" (".refused-2" and on when that name is taken), says so in the log and
// then writes the fresh file; when it cannot be renamed the result is not recorded.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "h_factory.h"
#include "h_pdfile.h"
#include "h_unit.h"
#include "i_career.h"
#include "i_endmenueff.h"
#include "i_env.h"
#include "i_objman.h"
#include "i_statistic.h"
#include "i_window.h"
#include "kernel.h"
#include "notice.h"
#include "path_rule.h"
#include "t_career_data.h"
#include "t_career_state.h"
#include "t_field_list.h"
#include "utils.h"

namespace {

// A career or state file larger than this is not read.
constexpr size_t CAREER_MAX_BYTES = 1u << 20;
// A refused state file is kept as "<state file>.refused", or ".refused-2" up to this number.
constexpr const char* REFUSED_SUFFIX = ".refused";
constexpr uint32_t REFUSED_NAMES = 100;

// What a result adds to the player's score.
constexpr int32_t SCORE_PER_WIN = 100;
constexpr int32_t SCORE_PER_KILL = 10;
// The rank (record word 14, 0 to 1) grows by this with every win.
constexpr float RANK_PER_WIN = 0.2f;

// Record words a result counts in (the notebook's statistics view shows them).
enum : uint32_t {
  WORD_FLOWN = 16,
  WORD_WON = 17,
  WORD_LOST = 18,
  WORD_DAYS = 19,
  WORD_SHOTS = 23,
  WORD_HITS = 25,
  WORD_KILLING_HITS = 29,
};

// Statistics kinds: the right-hand (own side) or left-hand (enemy side) columns.
enum : uint32_t { STAT_ENEMY_SIDE = 0, STAT_OWN_SIDE = 1 };

uint32_t MissionBit(size_t index) { return 1u << (index % 32); }

// The statistics name of a destroyed unit: its interface without "i_", upper-cased ("i_t34" ->
// "T34").
std::string UnitLabel(const std::string& full_name) {
  std::string label = full_name.substr(0, full_name.find(':'));
  if (label.rfind("i_", 0) == 0) label.erase(0, 2);
  ToUpper(label);
  return label;
}

class h_career final : public i_career {
 public:
  explicit h_career(t_create_ctx* ctx) : i_career(ctx->objman, "i_career:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_LINK, Handler(&h_career::OnLink), 0},
        {MSG_FRAME, Handler(&h_career::OnFrame), 0},
    };
    AddHandlers(table, std::size(table));
    t_link links[] = {Link(m_env_name, &m_env), Link(m_window_name, &m_window), Link(m_endmenu_name, &m_endmenu),
                      Link(m_statistic_name, &m_statistic)};
    AddLinks(links, std::size(links));
  }

  int32_t select_level(uint32_t, const std::string* level_cache) override {
    if (!level_cache) return 1;
    const int32_t index = MissionOf(*level_cache, nullptr);
    if (index < 0) {
      Log(std::string("career: no mission of ").append(*level_cache));
      return 1;
    }
    Current().current = static_cast<uint32_t>(index);
    return 0;
  }

  int32_t get_record(t_career_record* record) override {
    if (!record) return 1;
    *record = t_career_record{};
    const t_career_player* player = FindCurrent();
    if (player) std::copy(std::begin(player->word), std::end(player->word), record->word);
    record->word[CAREER_WORD_MISSIONS] = static_cast<uint32_t>(m_data.missions.size());
    record->word[CAREER_WORD_CURRENT] = player ? player->current : 0;
    return 0;
  }

  int32_t get_statistics(std::vector<t_career_stat>* list) override {
    if (!list) return 1;
    const t_career_player* player = FindCurrent();
    *list = player ? player->statistics : std::vector<t_career_stat>{};
    return 0;
  }

  int32_t get_mission(uint32_t index, std::string* text, std::string* picture) override {
    const bool known = index < m_data.missions.size();
    if (text) *text = known ? m_data.missions[index].text : std::string();
    if (picture) *picture = known ? m_data.missions[index].picture : std::string();
    return known ? 0 : 1;
  }

  uint32_t get_open_mask(const std::string& name) override {
    const t_career_player* player = Find(name);
    return player ? player->open_mask : t_career_player{}.open_mask;
  }

  int32_t remove_player(const std::string& name) override {
    auto& players = m_state.players;
    const auto it =
        std::find_if(players.begin(), players.end(), [&](const t_career_player& p) { return p.name == name; });
    if (it == players.end()) return 1;
    players.erase(it);
    Store(false);
    return 0;
  }

  int32_t set_current(uint32_t index) override {
    if (m_refused) return 1;
    t_career_player& player = Current();
    player.current = m_data.missions.empty() ? 0 : MinU(index, static_cast<uint32_t>(m_data.missions.size() - 1));
    Store(false);
    return 0;
  }

  int32_t get_rating(std::vector<t_career_rating>* list) override {
    if (!list) return 1;
    *list = m_data.rivals;
    for (const t_career_player& p : m_state.players) list->push_back({p.name, p.score});
    return 0;
  }

  uint32_t get_done_mask(const std::string& name) override {
    const t_career_player* player = Find(name);
    return player ? player->done_mask : 0;
  }

 private:
  t_career_player* Find(const std::string& name) {
    for (t_career_player& p : m_state.players)
      if (p.name == name) return &p;
    return nullptr;
  }
  t_career_player* FindCurrent() { return Find(m_player); }
  // The current player, added when the career has not met it yet.
  t_career_player& Current() {
    if (t_career_player* p = FindCurrent()) return *p;
    m_state.players.push_back(t_career_player{});
    m_state.players.back().name = m_player;
    return m_state.players.back();
  }

  // The mission of a level cache: the current player's current mission when its cache matches,
  // else the first mission that matches; -1 for none.
  int32_t MissionOf(const std::string& level_cache, const t_career_player* player) const {
    const std::string key = career_cache_key(level_cache);
    const auto& missions = m_data.missions;
    if (player && player->current < missions.size() && career_cache_key(missions[player->current].level_cache) == key)
      return static_cast<int32_t>(player->current);
    for (size_t i = 0; i < missions.size(); ++i)
      if (career_cache_key(missions[i].level_cache) == key) return static_cast<int32_t>(i);
    return -1;
  }

  std::string Path(const std::string& file) const {
    const std::string folder = m_env ? m_env->get_params()->data_folder : std::string();
    return folder.empty() ? file : plat::native_path(folder) + "/" + file;
  }

  int32_t OnLink(t_msg*) {
    m_data = t_career_data{};
    m_state = t_career_state{};
    m_player.clear();
    m_damaged = false;
    m_result_recorded = false;
    m_refused = !field_stays_inside(m_file) || !field_stays_inside(m_state_file);
    if (m_refused) {
      core::Notice("career: the \"File\" " + printable(m_file) + " or the \"State file\" " + printable(m_state_file) +
                   " is absolute or leaves the data folder: no career is read or written");
      return 0;
    }
    ReadData();
    ReadState();
    m_player = ProfileName();
    if (m_player.empty() && !m_state.players.empty()) m_player = m_state.players.front().name;
    // In a mission's world: watch the end menu's page every frame.
    if (m_endmenu && m_window && m_owner) {
      const std::string group = GetName();
      m_window->add_frame_group(&group);
      m_owner->AddToGroup(this, group.c_str());
    }
    return 0;
  }

  void ReadData() {
    std::string bytes;
    if (!plat::read_file(Path(m_file), bytes, CAREER_MAX_BYTES)) {
      Log("career: cannot read " + Path(m_file) + ": " + plat::read_problem(Path(m_file)));
      return;
    }
    std::vector<std::string> skipped;
    m_data = read_career_data(bytes, &skipped);
    for (const std::string& line : skipped) Log("career: " + Path(m_file) + ": " + line);
  }

  void ReadState() {
    const std::string path = Path(m_state_file);
    if (!plat::file_exists(path)) return;  // no player has played yet
    std::string bytes, reason;
    if (!plat::read_file(path, bytes, CAREER_MAX_BYTES))
      reason = plat::read_problem(path).empty() ? "larger than " + std::to_string(CAREER_MAX_BYTES) + " bytes"
                                                : plat::read_problem(path);
    else if (read_career_state(bytes, &m_state, &reason))
      return;
    m_damaged = true;
    Log("career: " + path + " refused (" + reason + "): the career starts fresh; the file is kept aside as " +
        m_state_file + REFUSED_SUFFIX + " when a mission's result is recorded");
  }

  // The player name of the working profile the main menu writes when a user is selected.
  std::string ProfileName() const {
    const std::string path = Path("user_.pd");
    if (!plat::file_exists(path)) return std::string();
    h_pdfile file;
    if (file.Load(path) == 0) return std::string();
    t_pd_handle handle;
    std::string name;
    if (file.FindBlock("_user", nullptr, &handle)) {
      static const t_pd_key keys[] = {{"s", "name"}};
      void* const outputs[] = {&name};
      file.ReadKeys(&*handle, 1, keys, outputs);
    }
    return name;
  }

  int32_t OnFrame(t_msg*) {
    if (m_result_recorded || !m_endmenu || m_refused) return 0;
    // A page number past the last asks for the page and changes nothing.
    const uint32_t page = m_endmenu->set_mode(ENDMENU_PAGES);
    if (page == ENDMENU_WIN || page == ENDMENU_DEFEAT) {
      m_result_recorded = true;
      Record(page == ENDMENU_WIN);
    }
    return 0;
  }

  void Record(bool won) {
    std::string cache;
    if (m_owner) m_owner->GetCacheName(cache);
    t_career_player& player = Current();
    // A world made in place (not loaded from a cache) plays the player's current mission.
    const int32_t index = !cache.empty()                            ? MissionOf(cache, &player)
                          : player.current < m_data.missions.size() ? static_cast<int32_t>(player.current)
                                                                    : -1;
    if (index < 0) {
      Log("career: " + cache + " is no mission of the career: no result recorded");
      return;
    }
    const size_t mission = static_cast<size_t>(index);
    ++player.word[WORD_FLOWN];
    ++player.word[WORD_DAYS];
    ++player.word[won ? WORD_WON : WORD_LOST];
    const uint32_t kills = CountBattle(player);
    player.score += (won ? SCORE_PER_WIN : 0) + SCORE_PER_KILL * static_cast<int32_t>(kills);
    if (won) {
      float rank = 0.0f;
      std::memcpy(&rank, &player.word[CAREER_WORD_RANK], sizeof rank);
      rank = std::isfinite(rank) ? std::min(1.0f, std::max(0.0f, rank) + RANK_PER_WIN) : RANK_PER_WIN;
      std::memcpy(&player.word[CAREER_WORD_RANK], &rank, sizeof rank);
      player.done_mask |= MissionBit(mission);
      const int32_t next = m_data.missions[mission].next;
      if (next >= 0 && static_cast<size_t>(next) < m_data.missions.size()) {
        player.open_mask |= MissionBit(static_cast<size_t>(next));
        player.current = static_cast<uint32_t>(next);
      }
    }
    Log("career: " + player.name + (won ? " won " : " lost ") + m_data.missions[mission].level_cache + " (mission " +
        std::to_string(mission + 1) + "), " + std::to_string(kills) + " destroyed");
    Store(true);
  }

  // Adds the battle of the player's unit to the player: its shots and hits, and the units it
  // destroyed by their class and side. Returns how many it destroyed.
  uint32_t CountBattle(t_career_player& player) {
    const t_env_world* world = m_env ? m_env->get_world() : nullptr;
    h_unit* unit = world ? world->player_unit : nullptr;
    t_hits_info info;
    if (!unit || !m_statistic || m_statistic->get(unit, &info) != 0) return 0;
    player.word[WORD_SHOTS] += info.w1;
    player.word[WORD_HITS] += info.w5;
    player.word[WORD_KILLING_HITS] += static_cast<uint32_t>(info.destroyed.size());
    const int32_t own_side = unit->side(-1);
    for (h_unit* victim : info.destroyed) {
      if (!victim) continue;
      const uint32_t kind = victim->side(-1) == own_side ? STAT_OWN_SIDE : STAT_ENEMY_SIDE;
      const std::string name = UnitLabel(victim->GetName());
      auto& stats = player.statistics;
      auto it = std::find_if(stats.begin(), stats.end(),
                             [&](const t_career_stat& s) { return s.kind == kind && s.name == name; });
      if (it != stats.end()) {
        ++it->count;
      } else if (stats.size() < CAREER_MAX_STATISTICS) {
        stats.push_back({kind, 1, name});
      }
    }
    return static_cast<uint32_t>(info.destroyed.size());
  }

  // Replaces the state file with the players. A refused file is left as it is until a result is
  // recorded, and then kept under a name of its own before the fresh file is written.
  void Store(bool played) {
    if (m_refused || (m_damaged && !played)) return;
    const std::string path = Path(m_state_file);
    if (m_damaged && !KeepRefused(path)) return;
    const std::string bytes = write_career_state(m_state);
    if (!plat::write_file_replacing(path, bytes.data(), bytes.size(), plat::t_replace_mode::WRITABLE)) {
      Log("career: cannot write " + path);
      return;
    }
    m_damaged = false;
  }

  // Renames the refused state file to the first free "<file>.refused" name; true when it is out
  // of the way (or was already gone), false when it is still where the fresh file would go.
  bool KeepRefused(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(plat::native_path(path), ec))) return true;
    for (uint32_t n = 1; n <= REFUSED_NAMES; ++n) {
      std::string aside = path + REFUSED_SUFFIX;
      if (n > 1) {
        aside += '-';
        aside += std::to_string(n);
      }
      if (plat::rename_to_new_name(path, aside)) {
        Log("career: the refused " + path + " is kept as " + aside + "; the career is written anew");
        return true;
      }
      if (errno != EEXIST) {
        Log("career: the refused " + path + " cannot be kept as " + aside + " (" + std::strerror(errno) +
            "): no result is recorded and the file stays as it is");
        return false;
      }
    }
    Log("career: the refused " + path + " cannot be kept aside (every name up to " + path + REFUSED_SUFFIX + "-" +
        std::to_string(REFUSED_NAMES) + " is taken): no result is recorded and the file stays as it is");
    return false;
  }

  void DescribeFields(t_field_list& f) override {
    f.links({&m_env_name, &m_window_name, &m_endmenu_name, &m_statistic_name})
        .str("file", m_file, 260)
        .str("state file", m_state_file, 260);
  }

  std::string m_env_name = "i_env:env";
  std::string m_window_name = "i_window:window";
  std::string m_endmenu_name = "i_endmenueff:endmenueff";
  std::string m_statistic_name = "i_statistic:statistic";
  i_env* m_env = nullptr;
  i_window* m_window = nullptr;
  i_endmenueff* m_endmenu = nullptr;
  i_statistic* m_statistic = nullptr;
  std::string m_file = "career.txt";        // "File", in the data folder
  std::string m_state_file = "career.dat";  // "State file", in the data folder
  bool m_refused = false;                   // a file name leads out of the data folder
  bool m_damaged = false;                   // the state file was refused: never written over
  bool m_result_recorded = false;           // this world's result is in
  t_career_data m_data;
  t_career_state m_state;
  std::string m_player;  // the current player's name
};

h_object* CreateCareer(t_create_ctx* ctx) { return new h_career(ctx); }

}  // namespace

REGISTER_CLASS("i_career", CreateCareer);
