// The career state file: its reader and writer over one list of a player's fields.
#include "t_career_state.h"

#include "t_bin_reader.h"
#include "t_bin_writer.h"

namespace {

// The smallest player and statistics line a file can hold: what a count is checked against.
constexpr size_t MIN_PLAYER_BYTES = 4 + 4 * 4 + 4 * CAREER_STORED_WORDS + 4;
// Kind, count and the length of an empty name: 12 bytes.
constexpr size_t MIN_STAT_BYTES = 4 + 4 + 4;

// Has the same members as t_state_writer, so VisitPlayer compiles against either; a member added
// to one is needed in the other.
struct t_state_reader {
  t_bin_reader& in;
  void u32(uint32_t& v, const char* what) { in.read_u32(v, what); }
  void i32(int32_t& v, const char* what) { in.read_i32(v, what); }
  void text(std::string& v, const char* what) { in.read_string(v, CAREER_MAX_NAME, what); }
  // Reads a count and sizes the list, refusing a count that cannot fit the bytes left.
  template <class T>
  void count(std::vector<T>& list, uint32_t max, size_t min_bytes, const char* what) {
    uint32_t n = 0;
    if (!in.read_u32(n, what)) return;
    // Checked before the resize, so a damaged count cannot ask for a huge list: 100 statistics
    // need at least 1200 bytes left. The 64-bit product cannot wrap.
    if (n > max || static_cast<uint64_t>(n) * min_bytes > in.remaining()) {
      in.fail(std::string(what) + ": " + std::to_string(n) + " (at most " + std::to_string(max) + ", " +
              std::to_string(in.remaining()) + " bytes left)");
      return;
    }
    list.resize(n);
  }
  bool ok() const { return in.ok(); }
};

// The field names and limits matter only to the reader; nothing is checked against them here.
struct t_state_writer {
  t_bin_writer& out;
  void u32(uint32_t& v, const char*) { out.write_u32(v); }
  void i32(int32_t& v, const char*) { out.write_i32(v); }
  void text(std::string& v, const char*) { out.write_string(v); }
  template <class T>
  void count(std::vector<T>& list, uint32_t, size_t, const char*) {
    out.write_u32(static_cast<uint32_t>(list.size()));
  }
  bool ok() const { return true; }
};

// The fields of one player, in file order.
template <class IO>
void VisitPlayer(t_career_player& p, IO& io) {
  // The order of these calls is the file's layout: changing it makes existing files of the same
  // version unreadable.
  io.text(p.name, "player name");
  io.u32(p.open_mask, "open missions");
  io.u32(p.done_mask, "done missions");
  io.u32(p.current, "current mission");
  io.i32(p.score, "score");
  // No count is stored for these words, so CAREER_STORED_WORDS is part of the layout too.
  for (uint32_t& w : p.word) io.u32(w, "record word");
  io.count(p.statistics, CAREER_MAX_STATISTICS, MIN_STAT_BYTES, "statistics count");
  for (t_career_stat& s : p.statistics) {
    // Ends the walk after a failed read; when writing, ok() is always true.
    if (!io.ok()) return;
    io.u32(s.kind, "statistics kind");
    io.u32(s.count, "statistics count value");
    io.text(s.name, "statistics name");
  }
}

}  // namespace

bool read_career_state(std::string_view bytes, t_career_state* out, std::string* reason) {
  t_bin_reader in(bytes);
  t_state_reader io{in};
  t_career_state state;
  uint32_t magic = 0, version = 0;
  in.read_u32(magic, "magic");
  in.read_u32(version, "version");
  // Each check runs only while the reader is ok, so a file too short for its header keeps that
  // reason.
  if (in.ok() && magic != CAREER_STATE_MAGIC) in.fail("not a career state file (magic word)");
  if (in.ok() && version != CAREER_STATE_VERSION)
    in.fail("version " + std::to_string(version) + ", this build reads " + std::to_string(CAREER_STATE_VERSION));
  if (in.ok()) io.count(state.players, CAREER_MAX_PLAYERS, MIN_PLAYER_BYTES, "player count");
  for (t_career_player& p : state.players) {
    if (!in.ok()) break;
    VisitPlayer(p, io);
  }
  if (in.ok() && in.remaining() != 0) in.fail(std::to_string(in.remaining()) + " bytes after the last player");
  // The list is built in a local state, so a fault halfway hands out no partly read players. Both
  // out and reason may be null.
  if (out) *out = in.ok() ? std::move(state) : t_career_state{};
  if (reason) *reason = in.error();
  return in.ok();
}

// Taken by value because VisitPlayer, shared with the reader, needs players it may change.
std::string write_career_state(t_career_state state) {
  t_bin_writer out;
  t_state_writer io{out};
  out.write_u32(CAREER_STATE_MAGIC);
  out.write_u32(CAREER_STATE_VERSION);
  out.write_u32(static_cast<uint32_t>(state.players.size()));
  for (t_career_player& p : state.players) VisitPlayer(p, io);
  return std::string(out.view());
}
