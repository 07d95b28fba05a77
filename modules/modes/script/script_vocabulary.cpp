// The word lists of the script vocabulary and their lookups. The descriptions are written here
// as UTF-16 and converted to cp1251 once, when the module is loaded. They are kept exactly as
// the editor has always shown them: "Логическая операция " ends in a blank, the description of
// MODMOVE_HIDE has a Latin 'C' (0x43) after its colon, and "двигатся" and "програмно" are spelt
// as scripts written with them expect.
#include "script/script_vocabulary.h"

#include <initializer_list>

#include "utils.h"

namespace {

// One entry as written in the tables below. Both pointers refer to string literals, which live as
// long as the program, so nothing here is owned or freed.
struct t_wide_word {
  const char* name;
  const char16_t* description;
};

// Builds one list in the order its entries are written, and that order is part of the result:
// word_choices offers it as it stands, and the lookups return the first match. The lists are
// filled during static initialization, so an initializer in another source file must not read
// them; the order between files is not fixed, and it could find them still empty.
std::vector<t_script_word> make_list(std::initializer_list<t_wide_word> words) {
  std::vector<t_script_word> list;
  list.reserve(words.size());
  for (const t_wide_word& w : words) {
    t_script_word word;
    word.name = w.name;
    // Only the description is converted. The names are plain ASCII, whose bytes are the same in
    // cp1251.
    FromWide(word.description, w.description);
    list.push_back(std::move(word));
  }
  return list;
}

}  // namespace

// Kind 2, the first list word_kind searches. Each description must stay unique within its list,
// here and in the lists below, because word_of_description returns the first match and a second
// entry with the same text could not be reached through it.
const std::vector<t_script_word> SCRIPT_COMMON_COMMANDS = make_list({
    {"OT_DUMMY", u"Пустая команда"},
    {"OT_WAIT", u"Ожидание переключения триггера в состояние TS_ACTIVE"},
    {"OT_SETMOD", u"Установка модификатора в состояние"},
    {"OT_MOVEMOD", u"Движение с учетом модификаторов"},
    {"OT_FOLLOW", u"Следование за техникой"},
    {"OT_SETPARAM", u"Установка параметра"},
    {"OT_DEFENCE", u"Поиск укрытия"},
    {"OT_STOP", u"Останов"},
    {"OT_SPECWEAPON", u"Спецоружие"},
    {"OT_ADDFUEL", u"Добавление топлива"},
    {"OT_ADDAMMO", u"Добавление аммуниции"},
    {"OT_DROP", u"Высадка десанта"},
    {"OT_PICKUP", u"Посадка десанта"},
    {"OT_FIXDAM", u"Исправление неисправности"},
    {"OT_DIG", u"Начало или прекращение копания"},
});

const std::vector<t_script_word> SCRIPT_SYSTEM_COMMANDS = make_list({
    {"OT_ADDTRIGGER", u"Добавление триггера"},
    {"OT_SKIP", u"Пропуск следующей команды, если триггер в заданном состоянии"},
    {"OT_TEXT", u"Запись текста на консоль"},
    {"OT_GOTO", u"Переход на заданную команду"},
    {"OT_SETTRIGGER", u"Установка триггера"},
    {"OT_ACTIVATECP", u"Активация контрольной точки"},
    {"OT_ADDCP", u"Добавление контрольной точки"},
});

// Kind 4. The values these take are in the next list, but no code ties a value to its modificator:
// a field of kind 5 is offered all 22 values, whichever modificator stands beside it.
const std::vector<t_script_word> SCRIPT_MODIFICATORS = make_list({
    {"MOD_MOVE", u"Модификатор перемещения"},
    {"MOD_FIRE", u"Модификатор режима стрельбы"},
    {"MOD_MODE", u"Режим передвижения для людей"},
    {"MOD_FORMATION", u"Режим формаций"},
    {"MOD_SCAN", u"Режим сканирования"},
    {"MOD_TRACE", u"Режим трассировки при движении"},
});

// The part before the colon is only text for the reader and is never split off. Some entries have
// a blank after the colon and some do not, and a lookup by description needs the same spacing.
const std::vector<t_script_word> SCRIPT_MODIFICATOR_PARAMS = make_list({
    {"MODMOVE_HIDE", u"Модификатор перемещения:Cкрытное перемещение"},
    {"MODMOVE_MANEUR", u"Модификатор перемещения:Перемещение с маневрированием"},
    {"MODMOVE_ATTACK", u"Модификатор режима стрельбы:Перемещение для атаки"},
    {"MODFIRE_NOFIRE", u"Модификатор режима стрельбы:Не вести огонь"},
    {"MODFIRE_RETURNFIRE", u"Модификатор режима стрельбы:Вести ответный огонь"},
    {"MODFIRE_FIREATWILL", u"Модификатор режима стрельбы:Вести огонь при любой возможности"},
    {"MODMODE_NONE", u"Режим передвижения для людей:по обстоятельствам"},
    {"MODMODE_LIE", u"Режим передвижения для людей:лежать"},
    {"MODMODE_UNDERFIRE", u"Режим передвижения для людей:пригнуться"},
    {"MODFOR_NONE", u"Режим формаций: неорганизованно"},
    {"MODFOR_LINE", u"Режим формаций: цепью"},
    {"MODFOR_COLUMN", u"Режим формаций: колонной"},
    {"MODFOR_WEDGE", u"Режим формаций: клином"},
    {"MODFOR_V", u"Режим формаций: обратным клином"},
    {"MODSCAN_NONE", u"Режим сканирования: никто не сканирует"},
    {"MODSCAN_COMM", u"Режим сканирования: сканирует командир"},
    {"MODSCAN_GUNN", u"Режим сканирования: сканирует наводчик"},
    {"MODSCAN_ALL", u"Режим сканирования: сканируют все"},
    {"MODTRACE_NONE", u"Режим трассировки при движении: без трассировки"},
    {"MODTRACE_ALWAYS", u"Режим трассировки при движении: трассирует всегда"},
    {"MODTRACE_BYPASS", u"Режим трассировки при движении: режим огибания препятствий"},
    {"MODTRACE_BYROAD", u"Режим трассировки при движении: режим езды по дороге"},
});

const std::vector<t_script_word> SCRIPT_TRIGGERS = make_list({
    {"TRIGGER_WAIT", u"Ожидание заданного времени"},
    {"TRIGGER_DEAD", u"Ожидание уничтожения заданной техники"},
    {"TRIGGER_PLACE", u"Ожидание приезда заданной техники в указанное место"},
    {"TRIGGER_SIDEINPLACE", u"Наличие любой техники заданной стороны в заданной зоне"},
    {"TRIGGER_ALLDEAD", u"Вся техника заданной стороны уничтожена"},
    {"TRIGGER_BUILDBROKEN", u"Заданное здание разрушено на n процентов"},
    {"TRIGGER_TARGAREA", u"Заданная техника находится ближе чем на расстоянии r от другой техники"},
    {"TRIGGER_MANUAL", u"Триггер устанавливается програмно"},
    {"TRIGGER_GROUP_IN_ZONE", u"Один из группы приехал в зону"},
    {"TRIGGER_ALL_GROUP_IN_ZONE", u"Вся группа приехала в зону"},
    {"TRIGGER_ALL_GROUP_DEAD", u"Вся группа уничтожена"},
    {"TRIGGER_ALL_GROUP_BROKEN", u"Боеспособность группы ниже порога"},
    {"TRIGGER_TECH_IMMOBILIZED", u"Техника не может двигатся"},
    {"TRIGGER_LOGICAL", u"Логическая операция "},
});

const std::vector<t_script_word> SCRIPT_PARAMS = make_list({
    // The one word with a trailing blank: only "PARAM_FIRERANGE " matches it.
    {"PARAM_FIRERANGE ", u"Дальность с которой открывается огонь в режиме RETURNFIRE"},
    {"PARAM_FIREACTIVITY", u"Активность обстрела при которой открывается огонь RETURNFIRE"},
    {"PARAM_MANEUR_RAD", u"Радиус маневра в режиме MANEUR"},
    {"PARAM_COLWID", u"Ширина строя"},
});

// Returns a view of the stored list without copying it. The empty span for other kinds lets the
// lookups below loop over the result without checking the kind themselves: for kind 0, 1 or 9 they
// run no turns and report nothing found.
std::span<const t_script_word> script_words(int kind) {
  switch (kind) {
    case FK_COMMON_COMMAND: return SCRIPT_COMMON_COMMANDS;
    case FK_SYSTEM_COMMAND: return SCRIPT_SYSTEM_COMMANDS;
    case FK_MODIFICATOR: return SCRIPT_MODIFICATORS;
    case FK_MODIFICATOR_PARAM: return SCRIPT_MODIFICATOR_PARAMS;
    case FK_TRIGGER: return SCRIPT_TRIGGERS;
    case FK_PARAM: return SCRIPT_PARAMS;
    default: return {};
  }
}

std::string_view script_section(int kind) {
  // The check comes before the index is made, so a negative kind never becomes a huge size_t. Kind
  // 2 gives entry 1, "common_commands", and kind 7 gives entry 6, "params"; kind 1 would give
  // entry 0, "error", and is turned away.
  if (kind < FK_FIRST_WORD_KIND || kind > FK_LAST_WORD_KIND) return {};
  return SCRIPT_SECTIONS[static_cast<size_t>(kind - 1)];
}

// The result points into a list that is never changed after start-up, so callers may keep it and
// must not free it. An empty text finds nothing, since no entry has an empty name.
const t_script_word* word_of_field(std::string_view text, int kind) {
  for (const t_script_word& word : script_words(kind))
    if (word.name == text) return &word;
  return nullptr;
}

// For "TRIGGER_DEAD" the lists of kinds 2 to 5 fail and kind 6 matches, giving FK_TRIGGER. No word
// stands in two lists now; one added to a second list would be classified by the lower kind.
t_field_kind word_kind(std::string_view text) {
  for (int kind = FK_FIRST_WORD_KIND; kind <= FK_LAST_WORD_KIND; ++kind)
    if (word_of_field(text, kind)) return static_cast<t_field_kind>(kind);
  return FK_STRING;
}

const std::string* description_of_word(std::string_view text, int kind) {
  const t_script_word* word = word_of_field(text, kind);
  // The address of the stored string, not of a copy, so it stays valid after the call.
  return word ? &word->description : nullptr;
}

// The reverse of description_of_word, turning a text shown to the user back into the script's
// word: "Останов" with kind 2 gives "OT_STOP". The text must already be cp1251 bytes, because the
// comparison is byte by byte.
const std::string* word_of_description(std::string_view text, int kind) {
  for (const t_script_word& word : script_words(kind))
    if (word.description == text) return &word.name;
  return nullptr;
}

std::vector<std::string> word_choices(int kind) {
  std::vector<std::string> choices;
  // Choice i is the description of entry i of the list, as nothing is sorted or left out.
  for (const t_script_word& word : script_words(kind)) choices.push_back(word.description);
  return choices;
}
