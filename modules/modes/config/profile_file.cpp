// The profile file: the exact text the user-profile service writes, and how its binding lines
// read back into action groups.
#include <iterator>
#include <sstream>

#include "h_cfguser.h"
#include "h_pdfile.h"
#include "kernel.h"
#include "notice.h"
#include "pd_text.h"

namespace {

// Indexed by the binding's kind, so the order is part of the file format: kind 1 is written as
// "analog_key", while kind 5 has no name and is written as "5".
const char* const KIND_NAMES[] = {"key", "analog_key", "analog_2key", "analog", "analog_norange"};

struct t_seat_block {
  const char16_t* comment;
  const char* name;
};

// The position is the seat's index in m_controls.seats, and both writing and reading go by it. The
// names are what the reader looks up; the comments are only written.
const t_seat_block SEATS[SEAT_COUNT] = {
    {u"общие клавиши", "_common"},      {u"место водителя", "_driver"}, {u"место наводчика", "_gunner"},
    {u"место командира", "_commander"}, {u"зенитный пулемет", "_aamg"},
};

}  // namespace

// Writes the eleven values in the order in which read_seat scans them, so the two must change
// together.
void h_cfguser::write_binding(std::string& out, const t_key_binding& b) const {
  std::ostringstream s;
  s << "\t\t" << pd_text::leading_field(b.name) << ", ";
  // A kind without a name is written in decimal and reads back the same.
  if (b.kind < std::size(KIND_NAMES))
    s << KIND_NAMES[b.kind];
  else
    s << b.kind;
  s << ", ";
  // Only a plain key without KEYBIND_RAW is written by name; if the map gives 32 the name
  // VK_SPACE, the file gets %VK_SPACE%. A key the map lacks is written as 0.
  if (b.kind == BIND_KEY && !(b.flags & KEYBIND_RAW)) {
    auto it = m_key_names.find(static_cast<int32_t>(b.key));
    if (it != m_key_names.end())
      s << "%" << it->second << "%";
    else
      s << "0";
  } else {
    s << b.key;
  }
  // Flags of 65 are written as 0x41. The return to decimal is needed because the stream would
  // otherwise keep writing hexadecimal, and a range_from of 16 would appear as 10.
  s << ", " << b.param << ", 0x" << std::hex << b.flags << ", 0x" << b.mask << std::dec << ", " << b.range_from << ", "
    << b.range_to << ", " << b.sensitivity << ", " << b.device << ", " << pd_text::field(b.label) << ";";
  pd_text::line(out, s.str());
}

// Builds the whole text in memory first, so the file is replaced in a single step.
void h_cfguser::write_profile() {
  if (m_path.empty()) return;
  std::string out;
  pd_text::comment(out, "", u"директивы препроцессора");
  pd_text::line(out, "#include defs.pd");
  pd_text::line(out, "");
  pd_text::comment(out, "", u"описание игрока");
  pd_text::line(out, "{_user;");
  pd_text::comment(out, "\t", u"имя игрока");
  pd_text::line(out, "\tname\t=\t" + pd_text::field(m_user.name) + ";");
  pd_text::comment(out, "\t", u"доступные миссии");
  std::ostringstream missions;
  missions << "\tavail_missions\t=\t0x" << std::hex << m_user.avail_missions << ";";
  pd_text::line(out, missions.str());
  pd_text::line(out, "}");
  for (const char16_t* legend :
       {u"флаги", u"lctrl 0x01, rctrl 0x02", u"lshift 0x04, rshift 0x08", u"lalt 0x10, ralt 0x20", u"keyup 0x40",
        u"lmouse 0x80, rmouse 0x100", u"флаги, маска, диапазон, чувствительность, устройство", u"управление"})
    pd_text::comment(out, "", legend);
  pd_text::line(out, "{_controls;");
  for (uint32_t seat = 0; seat < SEAT_COUNT; ++seat) {
    pd_text::comment(out, "", SEATS[seat].comment);
    pd_text::line(out, std::string("{") + SEATS[seat].name + ";");
    for (const t_key_group& group : m_controls.seats[seat]) {
      for (const t_key_binding& b : group) write_binding(out, b);
      // The separator is for human readers: read_seat forms the groups again from the binding
      // names.
      pd_text::line(out, "//");
    }
    pd_text::line(out, "}");
  }
  pd_text::line(out, "}");
  pd_text::comment(out, "", u"переменные");
  pd_text::line(out, "{_vars;");
  pd_text::line(out, "#include vars.pd");
  pd_text::line(out, "}");
  if (!pd_text::write_file(m_path, out)) Refuse("cannot be written");
}

void h_cfguser::Refuse(const std::string& why) {
  const std::string line = "i_cfguser: the profile " + m_path + " " + why;
  Log(line);
  core::Notice(line);
}

// Joins neighbouring bindings with the same base name into a group: fire_1, fire_0, turn_1 give
// two groups, of two and one. Equal base names that are not adjacent form separate groups.
void h_cfguser::read_seat(h_pdfile& file, const t_pd_block* seat, t_seat_list& list) {
  m_base.clear();
  m_scratch.clear();
  std::vector<std::string> statements;
  file.ReadStatements(seat, &statements);
  for (const std::string& statement : statements) {
    // A fresh binding for each statement, so no value carries over from the one before.
    t_key_binding b;
    file.Scan(statement, "su5c3us", &b.name, &b.kind, &b.key, &b.param, &b.flags, &b.mask, &b.range_from, &b.range_to,
              &b.sensitivity, &b.device, &b.label);
    const std::string base = base_name(b.name);
    if (base != m_base && !m_base.empty()) {
      list.push_back(std::move(m_scratch));
      // A moved-from vector has no guaranteed content, so it is emptied before reuse.
      m_scratch.clear();
      m_scratch.push_back(std::move(b));
      m_base = base;
    } else {
      if (m_base.empty()) m_base = base;
      m_scratch.push_back(std::move(b));
    }
  }
  // The last group has no successor to close it. A seat block without statements thus yields one
  // empty group.
  list.push_back(std::move(m_scratch));
  m_scratch.clear();
}

bool h_cfguser::read_profile() {
  h_pdfile file;
  if (m_path.empty()) return true;
  const int statements = file.Load(m_path);
  // A profile that is there but could not be read whole (unreadable, too large, a stray brace)
  // is reported, so that no set writes over it; a missing one is an empty profile.
  const bool whole = !file.FileNames().empty() && file.Skipped().empty() && file.Balanced();
  // Succeeds only when nothing stands at the path, neither file nor folder; what is in memory
  // stays untouched either way.
  if (!whole) return !plat::file_exists(m_path) && !plat::folder_exists(m_path);
  if (statements == 0) return true;
  t_pd_handle handle;
  if (file.FindBlock("_user", nullptr, &handle)) {
    static const t_pd_key keys[] = {{"s", "name"}, {"u", "avail_missions"}};
    // Paired with the keys by position, so the order and types must match.
    void* const outputs[] = {&m_user.name, &m_user.avail_missions};
    file.ReadKeys(&*handle, 2, keys, outputs);
  }
  // read_seat appends, so the old groups must go first. A profile without a _controls block
  // therefore ends with empty seats.
  for (t_seat_list& seat : m_controls.seats) seat.clear();
  t_pd_handle controls;
  if (!file.FindBlock("_controls", nullptr, &controls)) return true;
  for (uint32_t seat = 0; seat < SEAT_COUNT; ++seat) {
    t_pd_handle block;
    if (file.FindBlock(SEATS[seat].name, &*controls, &block)) read_seat(file, &*block, m_controls.seats[seat]);
  }
  return true;
}
