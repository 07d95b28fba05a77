/*
 * Turns the text of a weapon table into records in one pass and answers lookups by weapon name and
 * ammunition kind. While parsing, a pointer to the latest weapon links each ammunition line to it,
 * so the order of lines matters. Lookups return pointers into the table's own map, and these stop
 * being valid when parse runs again, since it begins by clearing the map.
 */
#include "t_weapon_table.h"

#include <vector>

#include "text_words.h"

namespace {

using outside::ParseFloat;
using outside::ParseUnsigned;
using outside::Words;

std::string SoundName(std::string_view word) { return word == "-" ? std::string() : std::string(word); }

constexpr size_t WEAPON_WORDS = 11;
// The 14 are the keyword, the kind, eleven floats and the flags; the sound names follow from
// w[14].
constexpr size_t AMMO_WORDS = 14 + AMMO_SOUND_COUNT;

}  // namespace

bool t_weapon_table::parse(std::string_view text, std::string* error) {
  weapons.clear();
  // Clears the weapons already stored, so a bad last line leaves nothing behind, and returns false
  // so that callers can return its result directly.
  auto refuse = [&](size_t line_number, const std::string& why) {
    weapons.clear();
    if (error) *error = "line " + std::to_string(line_number) + ": " + why;
    return false;
  };
  if (text.size() > MAX_BYTES)
    return refuse(0, std::to_string(text.size()) + " bytes, at most " + std::to_string(MAX_BYTES));
  // Stays valid as weapons are added, because inserting into a std::map does not move its
  // elements.
  t_weapon* current = nullptr;
  size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    // A last line without LF gives npos, and npos + 1 wraps to 0: without this case nothing would
    // be removed and the loop would never end.
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> w = Words(line);
    if (w.empty() || w[0][0] == '#') continue;
    for (std::string_view word : w)
      if (word.size() > MAX_NAME) return refuse(line_number, "a word longer than " + std::to_string(MAX_NAME));

    if (w[0] == "weapon") {
      if (w.size() != WEAPON_WORDS && w.size() != WEAPON_WORDS + 1)
        return refuse(line_number, "a weapon takes " + std::to_string(WEAPON_WORDS - 1) + " or " +
                                       std::to_string(WEAPON_WORDS) + " words");
      if (weapons.size() >= MAX_WEAPONS)
        return refuse(line_number, "more than " + std::to_string(MAX_WEAPONS) + " weapons");
      const std::string name(w[1]);
      if (weapons.count(name)) return refuse(line_number, "weapon " + name + " named twice");
      t_weapon_data d;
      if (!ParseUnsigned(w[2], d.weapon_class) || !ParseFloat(w[3], d.calibre) || !ParseUnsigned(w[4], d.flags) ||
          !ParseFloat(w[5], d.cycle_time) || !ParseFloat(w[6], d.extra_cycle_time) ||
          !ParseFloat(w[7], d.recoil_factor) || !ParseFloat(w[8], d.recoil_travel))
        return refuse(line_number, "a weapon's numbers do not read");
      // Index 11 is the optional twelfth word; without it d keeps its default kill chance.
      if (w.size() > WEAPON_WORDS && !ParseFloat(w[WEAPON_WORDS], d.kill_chance))
        return refuse(line_number, "a weapon's kill chance does not read");
      d.firing_sound = SoundName(w[9]);
      d.loading_sound = SoundName(w[10]);
      current = &weapons[name];
      current->data = std::move(d);
    } else if (w[0] == "ammo") {
      if (!current) return refuse(line_number, "ammunition before any weapon");
      if (w.size() != AMMO_WORDS)
        return refuse(line_number, "an ammunition entry takes " + std::to_string(AMMO_WORDS - 1) + " words");
      auto a = std::make_unique<t_ammo_data>();
      // The order must match the columns of the line: entry i is read from w[2 + i], so
      // spread_range comes from w[2] and drag_c from w[12].
      float* floats[] = {&a->spread_range, &a->muzzle_speed,  &a->charge_coef,
                         &a->kinetic_coef, &a->fragment_coef, &a->shaped_charge_coef,
                         &a->blast_coef,   &a->mass,          &a->drag_a,
                         &a->drag_b,       &a->drag_c};
      // The range check must come before the kind is used as an index into the ammo array below.
      if (!ParseUnsigned(w[1], a->kind) || a->kind >= AMMO_KIND_COUNT) return refuse(line_number, "kind is not 0..4");
      for (size_t i = 0; i < std::size(floats); ++i)
        if (!ParseFloat(w[2 + i], *floats[i])) return refuse(line_number, "an ammunition entry's numbers do not read");
      if (!ParseUnsigned(w[13], a->flags)) return refuse(line_number, "bad flags");
      for (uint32_t i = 0; i < AMMO_SOUND_COUNT; ++i) a->sounds[i] = SoundName(w[14 + i]);
      if (current->ammo[a->kind]) return refuse(line_number, "kind " + std::to_string(a->kind) + " given twice");
      current->ammo[a->kind] = std::move(a);
    } else {
      return refuse(line_number, "a line begins with " + std::string(w[0]));
    }
  }
  return true;
}

const t_weapon_data* t_weapon_table::find(std::string_view name) const {
  auto it = weapons.find(name);
  return it == weapons.end() ? nullptr : &it->second.data;
}

const t_ammo_data* t_weapon_table::entry(std::string_view name, int32_t kind) const {
  // Rejects a negative kind before the cast to size_t would turn it into a huge index.
  if (kind < 0 || kind >= static_cast<int32_t>(AMMO_KIND_COUNT)) return nullptr;
  auto it = weapons.find(name);
  return it == weapons.end() ? nullptr : it->second.ammo[static_cast<size_t>(kind)].get();
}
