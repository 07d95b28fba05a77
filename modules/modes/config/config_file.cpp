// The configuration file: the exact text the service writes and the keys it reads back.
#include <cstddef>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "h_cfgmode.h"
#include "h_pdfile.h"
#include "pd_text.h"

namespace {

// How a key's value is written: unsigned decimal, true/false, or a float with two decimals.
enum class t_form { U, B, F };

// One row ties a key of the file to a field. The same table drives write_keys and read_keys, so a
// new field needs a single row here to be both written and read. The offset is applied to an
// untyped section pointer, so a table must only be used with the section type its rows were built
// from.
struct t_cfg_key {
  const char* key;
  t_form form;
  size_t offset;  // of the 32-bit word in its section
  const char16_t* comment;
};

// The key text is the field's own name, so renaming a struct field also renames its key, and files
// written before no longer match it. FX(tracks, B, ...) becomes the key "tracks", the form
// t_form::B and the offset of tracks in t_cfg_effects.
#define CFG_KEY(section, field, form, comment) \
  { #field, t_form::form, offsetof(section, field), comment }
#define FX(field, form, comment) CFG_KEY(t_cfg_effects, field, form, comment)
#define SND(field, form, comment) CFG_KEY(t_cfg_sound, field, form, comment)
#define RLM(field, form, comment) CFG_KEY(t_cfg_realism, field, form, comment)

// Row order is the order of the lines in the written block. post_process is U although the
// configurator offers it as yes/no: it is stored there as 0 or 0xFFFF, and form B would write just
// "true" and lose the number.
const t_cfg_key EFFECTS[] = {
    FX(tracks, B, u"следы"),
    FX(horizont, U, u"дальность до горизонта"),
    FX(tree_shadows, B, u"наличие теней от деревьев"),
    FX(dyn_shadows, B, u"динамические тени от техники"),
    FX(shadow_dist, U, u"дистанция до теней"),
    FX(pillar_dist, U, u"дистанция рисования гусениц"),
    FX(lod1_dist, U, u"дистанция смены 1 лода"),
    FX(lod2_dist, U, u"дистанция смены 2 лода"),
    FX(lens_flares, B, u"наличие фларесов"),
    FX(grass_dist, U, u"дистанция рисования травы"),
    FX(clouds, U, u"количество слоев облаков"),
    FX(clouds_shadows, B, u"тени от облаков"),
    FX(particles, F, u"количество партиклов 0-1"),
    FX(mirrors, B, u"отражения"),
    FX(mirrors_ts, U, u"размер текстуры отражений"),
    FX(draw_fps, B, u"выводить FPS"),
    FX(no_console, B, u"отключить консоль"),
    FX(no_messages, B, u"отключить сообщения"),
    FX(parts_sort, B, u"сортировать партиклы"),
    FX(parts_vol, U, u"объем партиклов 1 - 16"),
    FX(post_process, U, u"пост обработка изображения"),
    FX(hi_quality_trees, B, u"сложные деревья"),
    FX(add_dust, B, u"доп. пыль"),
    FX(rt_size, U, u"размер текстуры для пост обработки"),
    FX(low_end_video, B, u"low end видеокарта (без поддержки VS)"),
    FX(hi_poly_grass, B, u"высосополигональная трава"),
    FX(low_poly_tracks, B, u"низкополигональные гусеницы"),
};

// The misspellings are the file's own.
const t_cfg_key SOUND[] = {
    SND(music_vol, F, u"гормкость музыки"), SND(sfx_vol, F, u"громкость эффектов"),
    SND(speech_vol, F, u"громкость речи"),  SND(global_vol, F, u"общая громкость"),
    SND(no_sound, B, u"нет звука"),         SND(use_hard_sound, B, u"использовать аппаратное ускорение"),
    SND(no_music, B, u"отключить музыку"),
};

// net_compress is the one U row, as its values go beyond 0 and 1. An F row must name a float field
// and a B or U row an unsigned one, because the form alone decides how the four bytes are read.
const t_cfg_key REALISM[] = {
    RLM(use_arm_normals, B, u"нормали для расчета бронепробиваемости"),
    RLM(view_all, B, u"все юниты на карте"),
    RLM(auto_plc, B, u"автоустановка перевернутой техники"),
    RLM(sound_as_is, B, u"звуки как в рельном  танке"),
    RLM(our_tank_arm, F, u"увеличить толщину нашей брони"),
    RLM(our_tank_firepow, F, u"мощность снарядов нашего танка"),
    RLM(enemy_expir, F, u"увел. опыт врага"),
    RLM(alied_expir, F, u"увел. опыт союзников"),
    RLM(stop_engine, B, u"глохнет двитель или нет"),
    RLM(god_mode, B, u"неуязвимость"),
    RLM(real_rf, B, u"реальный дальномер"),
    RLM(knock_down, B, u"давить солдат"),
    RLM(collision_damage, B, u"повреждения при столкновениях"),
    RLM(enable_ext_cam, B, u"включение внешней камеры"),
    RLM(real_view, B, u"реальная видимость из танка"),
    RLM(auto_transm, B, u"можно вкл АКПП"),
    RLM(simple_start, B, u"по умолчанию включено СУО, АКП и двигатель"),
    RLM(auto_ext_cam, B, u"внешняя камера включена по умолчанию"),
    RLM(shell_scale, F, u"масштаб количества снарядов (1.0 - 5.0)"),
    RLM(iznos, B, u"учитывать износ ствола"),
    RLM(tracers_always, B, u"всегда рисовать трасеры"),
    RLM(fov_scale, F, u"расширение угла зрения прицелов"),
    RLM(use_career, B, u"карьера"),
    RLM(no_table, B, u"убрать таблицу"),
    RLM(global_realizm, B, u"общий реализм"),
    RLM(auto_fov, B, u"автоматически изменять угол зрения"),
    RLM(near_ext_cam, B, u"ближний вид из камеры по умолчанию"),
    RLM(transp_objs, B, u"видеть через деревья и объекты"),
    RLM(map_autoctrl, B, u"отслеживать игрока на карте"),
    RLM(one_console, B, u"одна консоль"),
    RLM(inf_fuel, B, u"бесконечное топливо"),
    RLM(inf_shells, B, u"бесконечные снаряды"),
    RLM(cp_enable, B, u"рисовать КТ"),
    RLM(targ_enable, B, u"подсветка целей"),
    RLM(no_accum, B, u"бесконечный стартер"),
    RLM(repcp_time, F, u"время починки гусеницы"),
    RLM(integral_ctrl, B, u"интегральное управление"),
    RLM(our_global_damage, B, u"общие разрушения для нашего танка"),
    RLM(no_abuse, B, u"отключение ругательств"),
    RLM(net_compress, U,
        u"компрессия сетевых пакетов (0 - нет, 1 - быстрое RLE (~-30%), 2 - среднее, 4 - наилучшее, 0xff - "
        u"адаптивное )"),
    RLM(no_joy, B, u"отключить джойстик"),
    RLM(invert_joy_yaxis, B, u"инвертировать вертикальнкю ось джойстика"),
    RLM(turn_off_ext_voices, B, u"отключить внешние голоса людей"),
};

#undef FX
#undef SND
#undef RLM
#undef CFG_KEY

// Indexed by the stored quality, so the order is part of the format: 0 is written as q_unk, 2 as
// q_medium and 4 as q_highest.
const char* const QUALITY_NAMES[] = {"q_unk", "q_low", "q_medium", "q_high", "q_highest"};

// A key's comment line and its value line.
void key_line(std::string& out, const char* key, const std::string& value, const char16_t* comment) {
  // The comment comes first, so it stands above its key. For the key "port" and the value "5000"
  // the second line is a tab, port, a tab, =, a tab and 5000 with a semicolon.
  pd_text::comment(out, "\t", comment);
  pd_text::line(out, std::string("\t") + key + "\t=\t" + value + ";");
}

// The stream's default notation: up to six significant digits.
std::string default_float(float v) {
  // Used for the gamma alone: 1.0 becomes "1" and 1.234567 becomes "1.23457", where float_to_text
  // keeps two decimals.
  std::ostringstream s;
  s << v;
  return s.str();
}

// N is deduced from the table, so the row count cannot drift from the array.
template <size_t N>
void write_keys(std::string& out, const void* section, const t_cfg_key (&keys)[N]) {
  for (const t_cfg_key& k : keys) {
    const char* word = static_cast<const char*>(section) + k.offset;
    uint32_t u = 0;
    float f = 0;
    // The same four bytes are copied into both an integer and a float, and the form picks the one
    // to use. memcpy keeps this legal where a pointer cast would break the aliasing rules; each
    // field must be four bytes wide.
    std::memcpy(&u, word, 4);
    std::memcpy(&f, word, 4);
    // In form B any nonzero word is written as "true", so its exact number is not kept.
    const std::string value = k.form == t_form::F   ? float_to_text(f)
                              : k.form == t_form::B ? std::string(u ? "true" : "false")
                                                    : std::to_string(u);
    key_line(out, k.key, value, k.comment);
  }
}

// Only opens the block, as in "{_net;". The caller has to write the closing "}" after the last
// key.
void block(std::string& out, const char16_t* comment, const char* name) {
  pd_text::comment(out, "", comment);
  pd_text::line(out, std::string("{") + name + ";");
}

// Reads the keys that are present into the section's words.
template <size_t N>
void read_keys(h_pdfile& file, const char* name, void* section, const t_cfg_key (&keys)[N]) {
  t_pd_handle handle;
  // Without the block the section is left untouched and keeps the values it had before.
  if (!file.FindBlock(name, nullptr, &handle)) return;
  t_pd_key table[N];
  void* outputs[N];
  for (size_t i = 0; i < N; ++i) {
    // B and U share the code "u", since both land in an unsigned word; only F asks for a float.
    table[i] = {keys[i].form == t_form::F ? "f" : "u", keys[i].key};
    // The outputs are untyped pointers straight into the section, so nothing checks that the code
    // in the table row fits the field behind it. Entry i of both arrays must describe the same
    // key.
    outputs[i] = static_cast<char*>(section) + keys[i].offset;
  }
  file.ReadKeys(&*handle, static_cast<int>(N), table, outputs);
}

}  // namespace

void h_cfgmode::write_texture_group(std::string& out, const t_texture_group& group) const {
  std::ostringstream s;
  // std::dec undoes std::hex for the rest of the stream. Without it an unnamed quality of 12 would
  // be written further down as "c", with no 0x before it.
  s << "\t\t" << pd_text::field(group.symbol) << ", 0x" << std::hex << group.flags << std::dec << ", ";
  // A value that has no name is written in decimal and reads back the same.
  if (group.quality < std::size(QUALITY_NAMES))
    s << QUALITY_NAMES[group.quality];
  else
    s << group.quality;
  // A format known to m_format_names is written as its name between percent signs, any other as a
  // decimal number, so no format is dropped and the positions in the statement stay fixed.
  for (uint32_t format : group.formats) {
    auto it = m_format_names.find(format);
    if (it != m_format_names.end())
      s << ", %" << it->second << "%";
    else
      s << ", " << format;
  }
  s << ", " << pd_text::field(group.text) << ";";
  pd_text::line(out, s.str());
}

void h_cfgmode::read_texture_group(h_pdfile& file, const std::string& statement) {
  t_texture_group group;
  // The pattern is one string, six unsigned numbers and one string: u6 covers the flags, the
  // quality and the four formats. It must follow the field order of write_texture_group.
  file.Scan(statement, "su6s", &group.symbol, &group.flags, &group.quality, &group.formats[0], &group.formats[1],
            &group.formats[2], &group.formats[3], &group.text);
  m_config.texture_groups.push_back(std::move(group));
}

// Builds the whole text in memory, block by block, and hands it to write_file in a single call at
// the end. m_writes counts these calls, so a call without a path leaves it unchanged.
void h_cfgmode::write_config() {
  if (m_path.empty()) return;  // not linked yet: there is no file to write
  const t_cfg_video& v = m_config.video;
  std::string out;
  pd_text::comment(out, "", u"директивы препроцессора");
  pd_text::line(out, "#include defs.pd");
  pd_text::line(out, "");

  // This block has no key table: some of its keys pack several numbers into one value. A key added
  // here must also be added to both lists in read_config.
  block(out, u"описание и конфигурация видеоадаптера", "_video");
  key_line(out, "video card", std::to_string(v.video_card), u"адаптер");
  // Width, height, refresh and format share one value, such as "800, 600, 75, 22". read_config
  // splits it by position, so the order must stay the same in both places.
  key_line(out, "backbuffer",
           std::to_string(v.width) + ", " + std::to_string(v.height) + ", " + std::to_string(v.refresh) + ", " +
               std::to_string(v.format),
           u"разрешение, частота, режим");
  key_line(out, "depth_buffer", std::to_string(v.depth_buffer), u"режим буфера глубины");
  key_line(out, "vertex_processing", std::to_string(v.vertex_processing), u"обработка вершин");
  key_line(out, "gamma", default_float(v.gamma) + ", " + std::to_string(v.gamma_flag), u"гамма");
  key_line(out, "antialias", std::to_string(v.aa_type) + ", " + std::to_string(v.aa_quality),
           u"антиалиасинг (тип, качество) ");
  key_line(out, "managed", v.managed ? "true" : "false", u"управляемые текстуры");
  key_line(out, "compressed", v.compressed ? "true" : "false", u"компрессия текстур");
  pd_text::line(out, "}");

  block(out, u"описание эффектов", "_effects");
  write_keys(out, &m_config.effects, EFFECTS);
  pd_text::line(out, "}");

  block(out, u"звук", "_sound");
  write_keys(out, &m_config.sound, SOUND);
  pd_text::line(out, "}");

  // The first three "x" of the legend are Cyrillic, the fourth Latin, as the file always had them.
  block(out, u"группы текстур", "i_texman:texman");
  pd_text::comment(out, "", u"символ, флаги, качество, форматы");
  pd_text::comment(out, "", u"0\u04451 - компрессировать, 0\u04452 - альфа, 0\u04454 - signed, 0x8 - luminance");
  pd_text::comment(out, "", u"группы текстур");
  for (const t_texture_group& group : m_config.texture_groups) write_texture_group(out, group);
  pd_text::line(out, "}");

  block(out, u"описание реализма", "_realism");
  write_keys(out, &m_config.realism, REALISM);
  pd_text::line(out, "}");

  block(out, u"настройки сети", "_net");
  key_line(out, "port", std::to_string(m_config.port), u"порт");
  pd_text::line(out, "}");

  block(out, u"переменные", "_vars");
  // Written as plain text inside the block; nothing is included while writing, and read_config
  // does not look at this block.
  pd_text::line(out, "#include vars.pd");
  pd_text::line(out, "}");

  pd_text::write_file(m_path, out);
  ++m_writes;
}

void h_cfgmode::read_config() {
  h_pdfile file;
  // With no path, or when Load returns 0, the configuration stays entirely as it was, the texture
  // groups included.
  if (m_path.empty() || file.Load(m_path) == 0) return;

  t_cfg_video& v = m_config.video;
  t_pd_handle handle;
  if (file.FindBlock("_video", nullptr, &handle)) {
    static const t_pd_key keys[] = {{"u", "video card"},        {"s", "backbuffer"}, {"u", "depth_buffer"},
                                    {"u", "vertex_processing"}, {"s", "gamma"},      {"s", "antialias"},
                                    {"u", "managed"},           {"u", "compressed"}};
    std::string backbuffer, gamma, antialias;
    // Runs parallel to keys: output i receives key i, so both lists must be changed together. The
    // "s" entries go to local strings, because backbuffer, gamma and antialias hold several
    // numbers each.
    void* const outputs[] = {&v.video_card, &backbuffer, &v.depth_buffer, &v.vertex_processing,
                             &gamma,        &antialias,  &v.managed,      &v.compressed};
    file.ReadKeys(&*handle, static_cast<int>(std::size(keys)), keys, outputs);
    // Splits the packed values into their fields, in the order write_config joined them.
    file.Scan(backbuffer, "u4", &v.width, &v.height, &v.refresh, &v.format);
    file.Scan(gamma, "fu", &v.gamma, &v.gamma_flag);
    file.Scan(antialias, "u2", &v.aa_type, &v.aa_quality);
  }
  read_keys(file, "_effects", &m_config.effects, EFFECTS);

  // Cleared before the block is looked for. Reading again therefore replaces the groups instead of
  // appending them twice, and a loaded file without the block leaves none, unlike the other
  // sections, which keep their values.
  m_config.texture_groups.clear();
  if (file.FindBlock("i_texman:texman", nullptr, &handle)) {
    std::vector<std::string> statements;
    file.ReadStatements(&*handle, &statements);
    // Each statement adds one group, so the groups keep the order of the file, which is also the
    // order of the Textures rows.
    for (const std::string& s : statements) read_texture_group(file, s);
  }
  read_keys(file, "_sound", &m_config.sound, SOUND);
  read_keys(file, "_realism", &m_config.realism, REALISM);
  if (file.FindBlock("_net", nullptr, &handle)) {
    static const t_pd_key port_key[] = {{"u", "port"}};
    void* const outputs[] = {&m_config.port};
    file.ReadKeys(&*handle, 1, port_key, outputs);
  }
}
