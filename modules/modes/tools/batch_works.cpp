/*
 * Reads the batch builder's input: single work statements made of a code and an argument, and the
 * option text that names the work file and block. Both parsers return false before writing to
 * their output when the required part is missing.
 */
#include "batch_works.h"

#include "h_pdfile.h"
#include "start/h_startmode.h"
#include "utils.h"

namespace {

// Indexed by operation code, so the order must follow the BBOP_ values; bbop_name gives the first
// entry for a code out of range.
const char* const NAMES[BBOP_COUNT] = {
    "BBOP_DUMMY",    "BBOP_LOAD",      "BBOP_SAVE",     "BBOP_GENERATE",   "BBOP_REC",      "BBOP_ADD",
    "BBOP_DEL",      "BBOP_DELDIR",    "BBOP_MAKEPROG", "BBOP_FORCEEXIT",  "BBOP_DELFILE",  "BBOP_SETCNAME",
    "BBOP_SETENTRY", "BBOP_CHECK",     "BBOP_RUN",      "BBOP_EXEC",       "BBOP_FDELDIR",  "BBOP_FCREATEDIR",
    "BBOP_ARC_OPEN", "BBOP_ARC_CLOSE", "BBOP_ARC_FADD", "BBOP_ARC_ADDDIR", "BBOP_ARC_COMP",
};

// The value of an option: the text after its marker up to the next comma.
std::string option_value(std::string_view options, size_t at) {
  std::string rest(options.substr(at)), value;
  NextToken(rest, value, ",", " \t");
  return TrimPathOption(value);
}

}  // namespace

const char* bbop_name(uint32_t code) { return NAMES[code < BBOP_COUNT ? code : 0]; }

bool parse_work(h_pdfile& file, std::string_view statement, t_bbop_work& work) {
  const size_t comma = statement.find(',');
  uint32_t code = 0;
  if (file.Scan(statement, "u", &code) != 1) return false;
  if (code == BBOP_DUMMY || code >= BBOP_COUNT) return false;
  work.op = code;
  // Only the first comma splits: "10, a, b" gives code 10 and the argument "a, b".
  work.argument =
      comma == std::string_view::npos ? std::string() : std::string(Trimmed(statement.substr(comma + 1), " \t,"));
  return true;
}

bool parse_build_options(std::string_view options, t_build_options& out) {
  static constexpr std::string_view FILE_KEY = "-b:", BLOCK_KEY = "-pr:";
  const size_t file_at = options.find(FILE_KEY);
  if (file_at == std::string_view::npos) return false;
  out.work_file = option_value(options, file_at + FILE_KEY.size());
  // Each marker is searched for in the whole text, so their order is free: "-pr:main,-b:works.pd"
  // gives the file "works.pd" and the block "main".
  const size_t block_at = options.find(BLOCK_KEY);
  out.block = block_at == std::string_view::npos ? std::string() : option_value(options, block_at + BLOCK_KEY.size());
  return true;
}
