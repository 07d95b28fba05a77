// Building files: the binary .bld form (read by the world's buildings and the editor, written by
// the editor), the building text file (export and import), and the check that repairs a
// building's wrong values with the user's answers. Layouts: docs/formats.md.
//
// A .bld file is a user file: every count is checked against the bytes before anything is
// allocated, and a file that does not fit is refused with its reason in the diagnostics sink.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "building_model.h"
#include "crt32.h"
#include "kernel.h"
#include "log.h"
#include "t_bin_writer.h"
#include "ui_dialogs.h"

namespace {

// Two 32-bit words: the texture count, then the block count.
constexpr uint32_t HEADER_BYTES = 8;
// Thirteen 4-byte words: part, tu, tv, three angles, three coordinates, mirror flags, texture,
// type word and link count. A block's links follow it, so this is the least a block can take.
constexpr uint32_t BLOCK_BYTES = 52;
// A neighbour number and a float inflexibility, 4 bytes each.
constexpr uint32_t LINK_BYTES = 8;
constexpr size_t TEXT_HEADER_BYTES = 18;  // "Building text file"
// The same limit cuts names in building_text and words in Scan, so the two must change together.
constexpr size_t MAX_PART_NAME = 63;

void Box(const std::string& text, const char* caption, uint32_t type = plat::MB_OK) {
  plat::message_box(nullptr, text, caption, type);
}

// Little-endian words of a .bld image; bytes past the end read as zero (a short file keeps
// zeros in the fields it lacks).
struct t_words {
  // A reference, not a copy: the string must outlive the reader.
  const std::string& bytes;
  size_t at = 0;
  // The value is built by shifts, so it does not depend on the byte order of the machine. The
  // position moves on by 4 even past the end, which is why left() compares before it subtracts.
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i, ++at)
      if (at < bytes.size()) v |= uint32_t(static_cast<uint8_t>(bytes[at])) << (8 * i);
    return v;
  }
  // The bits are copied as they are; a numeric conversion of the word would give a different
  // value.
  float f32() {
    const uint32_t v = u32();
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
  size_t left() const { return at < bytes.size() ? bytes.size() - at : 0; }
};

// Text beyond 511 characters is cut. snprintf returns the length the whole text would have had, so
// the length is limited to what the buffer holds; a negative result gives an empty string.
std::string Format(const char* format, auto... args) {
  char buffer[512];
  const int n = std::snprintf(buffer, sizeof buffer, format, args...);
  return std::string(buffer, n < 0 ? 0 : std::min<size_t>(size_t(n), sizeof buffer - 1));
}

// ---- the runtime's scanning of the text form ---------------------------------------------
// The subset of sscanf the text form uses: white space in the format skips any white space,
// %i is a C integer (decimal, 0x hexadecimal, 0 octal), %f a decimal number (no "inf", "nan"
// or hexadecimal), %s a word of at most MAX_PART_NAME bytes; other characters must match.
// Returns the number of values converted.
struct t_out {
  char kind;  // 'i', 'f', 's'
  void* value;
};
// These wrap the targets for Scan, which casts each pointer by the letter in the format. The list
// must therefore follow the order and types of the conversions in the format.
t_out Int(int32_t* v) { return {'i', v}; }
t_out Flt(float* v) { return {'f', v}; }
t_out Str(std::string* v) { return {'s', v}; }

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of a decimal number at p (0 when none).
size_t DecimalLength(const char* p, const char* end) {
  // For example "-1.5e3," gives 6, "1e" gives 1 because no digit follows the exponent sign, and
  // "." gives 0 because digits are required on at least one side of the point.
  const char* q = p;
  if (q < end && (*q == '+' || *q == '-')) ++q;
  size_t digits = 0;
  while (q < end && IsDigit(*q)) ++q, ++digits;
  if (q < end && *q == '.') {
    ++q;
    while (q < end && IsDigit(*q)) ++q, ++digits;
  }
  if (!digits) return 0;
  // The exponent is looked at through a second pointer and joins the number only when it has a
  // digit; otherwise q stays just before the 'e'.
  if (q < end && (*q == 'e' || *q == 'E')) {
    const char* e = q + 1;
    if (e < end && (*e == '+' || *e == '-')) ++e;
    if (e < end && IsDigit(*e)) {
      while (e < end && IsDigit(*e)) ++e;
      q = e;
    }
  }
  return size_t(q - p);
}

// Stops at the first mismatch. Values converted up to that point are already stored, so callers
// compare the returned count with the count they need.
int Scan(std::string_view text, size_t from, const char* format, std::initializer_list<t_out> outs) {
  const char* p = text.data() + std::min(from, text.size());
  const char* end = text.data() + text.size();
  auto out = outs.begin();
  int converted = 0;
  for (const char* f = format; *f; ++f) {
    // White space in the format also matches none at all, and a run of it equals a single one.
    // Line ends of either kind therefore read alike.
    if (IsSpace(*f)) {
      while (p < end && IsSpace(*p)) ++p;
      continue;
    }
    if (*f != '%') {
      if (p >= end || *p != *f) return converted;
      ++p;
      continue;
    }
    // Each conversion first skips white space in the text, also %s. With no text or no target left
    // the scan ends here.
    ++f;
    while (p < end && IsSpace(*p)) ++p;
    if (p >= end || out == outs.end()) return converted;
    if (*f == 'i') {
      // Bounded copy: strtol32 reads a NUL-terminated text.
      std::string digits(p, std::min<size_t>(size_t(end - p), 40));
      const char* stop = nullptr;
      // Base 0 lets the prefix choose the radix. The copy may include text after the number;
      // parsing stops at the first character that does not belong to it.
      const int32_t v = crt::strtol32(digits.c_str(), &stop, 0);
      if (stop == digits.c_str()) return converted;
      *static_cast<int32_t*>(out->value) = v;
      // The stop pointer lies in the copy, so its offset is carried over to the text: for "12,
      // 0.5" it is 2 and p then stands on the comma.
      p += stop - digits.c_str();
    } else if (*f == 'f') {
      // The length is measured first so that strtod sees just the accepted form; words such as
      // "inf" give 0 and end the scan.
      const size_t n = DecimalLength(p, end);
      if (!n) return converted;
      const std::string number(p, n);
      *static_cast<float*>(out->value) = static_cast<float>(crt::strtod(number.c_str(), nullptr));
      p += n;
    } else {
      // What exceeds the length limit stays in the text and is compared with the rest of the
      // format, which then normally fails to match.
      const char* q = p;
      while (q < end && !IsSpace(*q) && size_t(q - p) < MAX_PART_NAME) ++q;
      *static_cast<std::string*>(out->value) = std::string(p, q);
      p = q;
    }
    ++out;
    ++converted;
  }
  return converted;
}

// A start beyond the text, npos included, gives npos. The result of a failed search can thus be
// passed on to the next search without a test in between.
size_t Find(std::string_view text, size_t from, std::string_view what) {
  return from > text.size() ? std::string_view::npos : text.find(what, from);
}

}  // namespace

// ---- .bld ---------------------------------------------------------------------------------

t_building_read building_read(const std::string& bytes, t_building* b, std::string* reason) {
  // A refusal leaves the building empty, whatever it held before and however many blocks had been
  // read. The reason is optional.
  auto refuse = [&](std::string why) {
    building_clear(b);
    if (reason) *reason = std::move(why);
    return t_building_read::REFUSED;
  };
  if (bytes.size() > BUILDING_FILE_MAX)
    return refuse(std::to_string(bytes.size()) + " bytes, at most " + std::to_string(BUILDING_FILE_MAX));
  t_words in{bytes};
  const uint32_t texture_count = in.u32();
  const uint32_t block_count = in.u32();
  // The most blocks the bytes could hold if none had links: 160 bytes give (160 - 8) / 52 = 2. The
  // size test keeps the unsigned subtraction from wrapping on a file shorter than its header.
  const size_t fit = bytes.size() > HEADER_BYTES ? (bytes.size() - HEADER_BYTES) / BLOCK_BYTES : 0;
  if (texture_count > BUILDING_TEXTURES)
    return refuse("texture_count " + std::to_string(texture_count) + " above " + std::to_string(BUILDING_TEXTURES));
  // Checked before the loop, so a false count cannot start a long run of blocks read as zeros.
  if (block_count > fit || block_count > BUILDING_MAX_BLOCKS)
    return refuse("block_count " + std::to_string(block_count) + " above " +
                  std::to_string(std::min<size_t>(fit, BUILDING_MAX_BLOCKS)) + " (the blocks the bytes hold)");
  // The old content goes only now that the header has passed. building_clear resets texture_count
  // and draw_ranges, so both are set after it.
  building_clear(b);
  b->texture_count = texture_count;
  b->draw_ranges.assign(texture_count, t_draw_range{});
  const uint32_t parts = buildings_part_count();
  for (uint32_t i = 0; i < block_count; ++i) {
    // The fields are read one statement at a time because their order is the file layout;
    // building_bytes must write the same order.
    const uint32_t part = in.u32();
    t_building_block block;
    block.tu = in.f32();
    block.tv = in.f32();
    block.yaw = in.f32();
    block.pitch = in.f32();
    block.roll = in.f32();
    // Angles near a multiple of a quarter turn are made exact, since the destruction code compares
    // yaw with such constants by equality.
    snap_block_angles(b, &block);
    block.position.x = in.f32();
    block.position.y = in.f32();
    block.position.z = in.f32();
    block.mirror_flags = in.u32();
    block.texture = in.u32();
    // The low 16 bits are the type, and anything in the high 16 bits turns the shading flag on:
    // 0x00010003 gives type 3 with shade_in_engine 1.
    const uint32_t type_word = in.u32();
    block.type = type_word & 0xFFFF;
    block.shade_in_engine = (type_word >> 16) ? 1 : 0;
    const uint32_t links = in.u32();
    // Compared by division, so a huge link count cannot overflow a product. The bytes left shrink
    // with each block, so links read earlier are taken into account.
    if (links > in.left() / LINK_BYTES)
      return refuse("block " + std::to_string(i) + ": link count " + std::to_string(links) + " above " +
                    std::to_string(in.left() / LINK_BYTES) + " (the links the bytes left hold)");
    // A part the mesh does not have ends the building here.
    if (part >= parts || !block_set_part(&block, part)) {
      // The blocks before this one stay and block_count covers just them, but texture_count keeps
      // the value of the header.
      update_bounds(b);
      if (reason)
        *reason = "block " + std::to_string(i) + " of " + std::to_string(block_count) + " names part " +
                  std::to_string(part) + ", which the buildings mesh lacks: the blocks from it on are left out";
      return t_building_read::CUT;
    }
    block.colour = BLOCK_COLOUR_LOADED;
    // The copy takes no links and no automatic linking is asked for: the links come from the file.
    t_building_block* added = add_block_copy(b, &block, false, false);
    // Links name blocks by their place in the file, so the index has to be that place.
    added->index = i;
    for (uint32_t k = 0; k < links; ++k) {
      // Read in a statement of its own: C++ does not fix the order in which arguments are
      // evaluated, and the number comes before the inflexibility in the file.
      const uint32_t neighbour = in.u32();
      append_block_link(added, neighbour, in.f32());
    }
    // append_block_link keeps neighbour_count itself; the count from the file is stored
    // separately.
    added->loaded_neighbour_count = links;
  }
  // For a file without blocks add_block_copy did not run, so this call is what sets the bounds.
  update_bounds(b);
  return t_building_read::LOADED;
}

t_building_read building_read_file(const std::string& path, t_building* b) {
  std::string bytes;
  // Two failures share this branch. An empty read_problem is taken to mean that the file is too
  // large.
  if (!plat::read_file(path, bytes, BUILDING_FILE_MAX)) {
    const std::string problem = plat::read_problem(path);
    core::LogLine(
        "buildings",
        path + ": " + (problem.empty() ? "more than " + std::to_string(BUILDING_FILE_MAX) + " bytes" : problem));
    // An oversized file counts as refused and empties the building, like any other file that does
    // not fit. An unreadable one leaves the building as it was, and buildings_load_folder gives up
    // on that result alone.
    if (problem.empty()) {
      building_clear(b);
      return t_building_read::REFUSED;
    }
    return t_building_read::UNREADABLE;
  }
  std::string reason;
  const t_building_read result = building_read(bytes, b, &reason);
  if (result == t_building_read::REFUSED) core::LogLine("buildings", path + ": refused: " + reason);
  if (result == t_building_read::CUT) core::LogLine("buildings", path + ": read in part: " + reason);
  return result;
}

// A building read in part counts as loaded.
bool building_load(const std::string& path, t_building* b) {
  const t_building_read result = building_read_file(path, b);
  return result == t_building_read::LOADED || result == t_building_read::CUT;
}

std::string building_bytes(const t_building* b) {
  // Equals minus the centre of the bounds, so the written building is centred on x = 0 and z = 0:
  // bounds 2 to 10 give 4 - 10 = -6, and a block at 6 is written at 0. Heights are kept. The
  // bounds must be up to date.
  const float dx = (b->bounds_max.x - b->bounds_min.x) / 2 - b->bounds_max.x;
  const float dz = (b->bounds_max.z - b->bounds_min.z) / 2 - b->bounds_max.z;
  const uint32_t parts = buildings_part_count();
  t_bin_writer out;
  out.write_u32(b->texture_count);
  out.write_u32(b->block_count);
  for (const t_building_block* block = b->blocks; block; block = block->next) {
    const int32_t part = block_part_number(block);
    // The file stores a part number, not a pointer. A part without a number, or beyond the cached
    // parts, is written as 4.
    out.write_u32(part >= 0 && uint32_t(part) < parts ? uint32_t(part) : 4);
    for (float f : {block->tu, block->tv, block->yaw, block->pitch, block->roll, block->position.x + dx,
                    block->position.y, block->position.z + dz})
      out.write_float(f);
    out.write_u32(block->mirror_flags);
    out.write_u32(block->texture);
    out.write_u32(block->type | (block->shade_in_engine << 16));
    // The reader takes exactly this many pairs, so neighbour_count must equal the length of the
    // list or all that follows is read at the wrong place.
    out.write_u32(block->neighbour_count);
    for (const t_block_link* l = block->links; l; l = l->next) {
      out.write_u32(l->neighbour);
      out.write_float(l->inflexibility);
    }
  }
  return std::string(out.view());
}

// Sorting works on the building itself: its blocks are replaced by copies with new numbers, so
// block pointers and numbers held from before no longer apply.
bool save_building(t_building* b, const std::string& path) {
  BuildingSortByTexture(b);
  const std::string bytes = building_bytes(b);
  if (!plat::write_file_replacing(path, bytes.data(), bytes.size())) {
    Box("Unable to save the building", "Error", plat::MB_OK | plat::MB_ICONERROR);
    return false;
  }
  Box("The building was saved.", "Save");
  return true;
}

// ---- the text form ------------------------------------------------------------------------

std::string building_text(const t_building* b) {
  // The text is put together from short pieces because Format cuts each result at its buffer size.
  std::string text = Format("Building text file\n\nBlocks=%i\nTextures=%i\n----------\n\n", int(b->block_count),
                            int(b->texture_count));
  // Blocks are numbered by their place in the list; export_building sorts first, which makes that
  // place equal to the index the links use.
  int n = 0;
  for (const t_building_block* block = b->blocks; block; block = block->next, ++n) {
    std::string name;
    buildings_part_name(block->part, &name);
    if (name.size() > MAX_PART_NAME) name.resize(MAX_PART_NAME);
    // Numbers keep four decimals, so this form is coarser than .bld: a position of 1.23456 comes
    // back as 1.2346.
    text.append(Format("%i: %s\nPosition: x=%.4f, y=%.4f, z=%.4f\nRotation: x=%.4f, y=%.4f, z=%.4f\n", n, name.c_str(),
                       double(block->position.x), double(block->position.y), double(block->position.z),
                       double(block->yaw), double(block->pitch), double(block->roll)));
    text.append(Format("TexCoords offset: tu=%.4f, tv=%.4f\nTexture number: %i\nMirror flags: %i\nBlock type: %i\n",
                       double(block->tu), double(block->tv), int(block->texture), int(block->mirror_flags),
                       int(block->type)));
    text.append(Format("Neighbours: %i\nNeighbours info: ", int(block->neighbour_count)));
    // Only the last link writes line ends. A block without links is followed by the next block's
    // heading on the same line, which import accepts because it searches for the number and colon.
    for (const t_block_link* l = block->links; l; l = l->next) {
      text.append(Format("%i, ", int(l->neighbour))).append(Format("%.1f", double(l->inflexibility)));
      text.append(l->next ? ", " : "\n\n");
    }
  }
  return text;
}

// A failed sort has already shown its own message, and nothing is written then.
bool export_building(t_building* b, const std::string& path) {
  if (!BuildingSortByTexture(b)) return false;
  const std::string text = building_text(b);
  if (!plat::write_file_replacing(path, text.data(), text.size())) {
    Box("Unable to export the building", "Error", plat::MB_OK | plat::MB_ICONERROR);
    return false;
  }
  Box("The building was exported.", "Export");
  return true;
}

// False means a wrong heading or counts out of range, and the building is then untouched. Once
// blocks are being read the result is true even if the text breaks off; the blocks completed so
// far stay.
bool building_from_text(const std::string& text, t_building* b) {
  if (text.compare(0, TEXT_HEADER_BYTES, "Building text file") != 0 || text.size() < TEXT_HEADER_BYTES) {
    Box("Wrong file type", "Import Error", plat::MB_OK | plat::MB_ICONERROR);
    return false;
  }
  // Counts the header does not give stay 0: such a text is an empty building.
  int32_t blocks = 0, textures = 0;
  Scan(text, 0, "Building text file\n\nBlocks=%i\nTextures=%i\n----------\n\n", {Int(&blocks), Int(&textures)});
  // The counts are signed here, so negative ones are refused before they are cast to unsigned.
  if ((blocks < 0 || blocks > int32_t(BUILDING_MAX_BLOCKS) || textures < 0 || textures > int32_t(BUILDING_TEXTURES))) {
    core::LogLine("buildings", "text refused: Blocks=" + std::to_string(blocks) + " (0.." +
                                   std::to_string(BUILDING_MAX_BLOCKS) + "), Textures=" + std::to_string(textures) +
                                   " (0.." + std::to_string(BUILDING_TEXTURES) + ")");
    return false;
  }
  building_clear(b);
  // Ends the import with a message but reports success, keeping what was read.
  auto failed = [&] {
    Box("An error occured while importing blocks.", "Import.");
    update_bounds(b);
    return true;
  };
  b->texture_count = uint32_t(textures);
  b->draw_ranges.assign(b->texture_count, t_draw_range{});
  // The search for the first block starts behind the dashes, so nothing in the heading can be
  // mistaken for it.
  size_t at = Find(text, 0, "----------");
  at = Find(text, at, "0:");
  for (int32_t i = 0; i < blocks; ++i) {
    if (at == std::string_view::npos) return failed();
    int32_t number = 0, texture = 0, mirror = 0, type = 0;
    std::string name;
    t_building_block block;
    // Thirteen values must all convert. The x, y and z of the rotation line are yaw, pitch and
    // roll, as building_text writes them.
    const int got = Scan(text, at,
                         "%i: %s\nPosition: x=%f, y=%f, z=%f\nRotation: x=%f, y=%f, z=%f\nTexCoords offset: tu=%f, "
                         "tv=%f\nTexture number: %i\nMirror flags: %i\nBlock type: %i\n",
                         {Int(&number), Str(&name), Flt(&block.position.x), Flt(&block.position.y),
                          Flt(&block.position.z), Flt(&block.yaw), Flt(&block.pitch), Flt(&block.roll), Flt(&block.tu),
                          Flt(&block.tv), Int(&texture), Int(&mirror), Int(&type)});
    if (got != 13) return failed();
    snap_block_angles(b, &block);
    block.texture = uint32_t(texture);
    block.mirror_flags = uint32_t(mirror);
    block.type = uint32_t(type) & 0xFFFF;
    // The name is rebuilt from its number and must be spelled the same: "block7" gives 7, which
    // rebuilds as "block07" and is turned down. The max keeps the cast in range when there is no
    // number.
    const int32_t part = block_part_number(name);
    if (name != block_part_name(uint32_t(std::max(part, 0))) || part < 0 || !block_set_part(&block, uint32_t(part)))
      break;  // the mesh has no such part: the import ends here, silently
    t_building_block* added = add_block_copy(b, &block, false, false);
    // The index follows the order of reading; the number printed in the text is read but does not
    // decide it.
    added->index = uint32_t(i);
    size_t pos = Find(text, at, "Neighbours");
    int32_t links = 0;
    if (pos == std::string_view::npos || Scan(text, pos, "Neighbours: %i\n", {Int(&links)}) != 1) return failed();
    pos = Find(text, pos, "info:");
    if (pos == std::string_view::npos) return failed();
    // Steps over the five characters of "info:" to the first pair.
    pos += 5;
    // A link count of zero or less reads no pairs.
    for (int32_t k = 0; k < links; ++k) {
      int32_t neighbour = 0;
      float inflexibility = 0;
      if (Scan(text, pos, "%i, %f", {Int(&neighbour), Flt(&inflexibility)}) != 2) return failed();
      append_block_link(added, uint32_t(neighbour), inflexibility);
      if (k + 1 < links) {
        // Scan does not report where it stopped, so the next pair is found by passing two commas:
        // from "3, 0.5, 7, 1.0" the position moves to " 7, 1.0", whose leading space the next scan
        // skips.
        for (int commas = 0; commas < 2 && pos != std::string_view::npos; ++commas) {
          pos = Find(text, pos, ",");
          if (pos != std::string_view::npos) ++pos;
        }
        if (pos == std::string_view::npos) return failed();
      }
    }
    // The search goes on from the last pair, so headings already passed cannot match again.
    if (i + 1 < blocks) at = Find(text, pos, std::to_string(i + 1) + ":");
  }
  update_bounds(b);
  return true;
}

// If the file cannot be read or the text is refused, the building keeps its content. Otherwise the
// check runs, also on a building imported in part.
bool import_building(const std::string& path, t_building* b, const t_check_listener& listener) {
  std::string text;
  if (!plat::read_file(path, text, BUILDING_FILE_MAX)) {
    core::LogLine("buildings", path + ": " + plat::read_problem(path));
    return false;
  }
  if (!building_from_text(text, b)) return false;
  check_building(b, listener);
  return true;
}

// ---- the check ----------------------------------------------------------------------------

void check_building(t_building* b, const t_check_listener& listener) {
  core::LogLine("buildings", "\nChecking:\n----\n\n");
  // Logs the problem and returns the listener's answer; without a listener the answer is no. Only
  // the deletion of a duplicate link waits for that answer, the other repairs are made regardless.
  auto tell = [&](t_building_fault fault, const std::string& text) {
    core::LogLine("buildings", text);
    return listener && listener(t_building_problem{fault, text});
  };
  const uint32_t parts = buildings_part_count();
  int n = 0;
  for (t_building_block* block = b->blocks; block; block = block->next, ++n) {
    if (block->texture > 4) {
      tell(t_building_fault::WRONG_TEXTURE,
           Format("Block=%i\n has wrong texture number.\nNumber was reset to zero.", n));
      block->texture = 0;
    }
    // Types 0 to 7 are the eight that block_type_name has names for.
    if (block->type > 7) {
      tell(t_building_fault::WRONG_TYPE, Format("Block=%i\n has wrong block type.\nType was reset to 'basement'.", n));
      block->type = BLOCK_BASE;
    }
    const int32_t part = block_part_number(block);
    if (part < 0 || uint32_t(part) >= parts) {
      tell(t_building_fault::WRONG_PART,
           Format("Block=%i\n has wrong block number (No such block in mesh-file).\nNumber was reset to zero.", n));
      // Also replaces the block's box and geometry, so they agree with the new part.
      block_set_part(block, 0);
    }
    for (t_block_link* l = block->links; l; l = l->next) {
      // Here links are taken as places in the list, so the valid range is 0 to block_count - 1.
      if (l->neighbour >= b->block_count) {
        tell(t_building_fault::INVALID_NEIGHBOUR,
             Format("Block=%i\niNeighbour=%i\n\nThe number of neighbour is invalid.\nThis builing has only %i "
                    "blocks\nBlock links'll be truncated.\n",
                    n, int(l->neighbour), int(b->block_count)));
        // Drops all links of the block, not just the wrong one. This frees l too, so the loop must
        // be left at once.
        clear_block_links(block);
        break;
      }
      const t_building_block* other = block_at(b, l->neighbour);
      bool back = false;
      // Looks for the link in the other direction. A missing one is reported but not added.
      for (const t_block_link* o = other ? other->links : nullptr; o; o = o->next)
        if (o->neighbour == uint32_t(n)) back = true;
      if (!back)
        tell(t_building_fault::MISSING_BACK_LINK,
             Format("Block=%i\niNeighbour=%i\n\nBlock %i has no neighbour with number %i.", n, int(l->neighbour),
                    int(l->neighbour), n));
      // Walking by the address of the pointer lets a link be cut out without knowing the one
      // before it. The link l itself is spared, so the outer loop can go on from it.
      for (t_block_link** d = &block->links; *d;) {
        t_block_link* dup = *d;
        // Both number and inflexibility must agree: links to 3 with 0.5 and with 1.0 are not
        // duplicates. The question comes last, so the listener is asked only about real matches.
        if (dup != l && dup->neighbour == l->neighbour && dup->inflexibility == l->inflexibility &&
            tell(t_building_fault::DUPLICATE_LINK,
                 Format("Block=%i\niNeighbour=%i\nfInflexibility=%.2f\n\nDelete this neighbour?", n,
                        int(dup->neighbour), double(dup->inflexibility)))) {
          *d = dup->next;
          delete dup;
          if (block->neighbour_count) --block->neighbour_count;
          // The pointer at d already leads to the next link, so d must not advance.
          continue;
        }
        d = &dup->next;
      }
    }
  }
  core::LogLine("buildings", "\nchecking is over.\n\n");
}

// Collects the problems and answers no each time, so duplicate links are listed but kept. Wrong
// textures, types, parts and neighbour numbers are still repaired in the building.
std::vector<t_building_problem> check_building(t_building* b) {
  std::vector<t_building_problem> problems;
  check_building(b, [&](const t_building_problem& problem) {
    problems.push_back(problem);
    return false;
  });
  return problems;
}
