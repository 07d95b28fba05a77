// The batch builder's text rules: operation codes and their names, the works read from a work
// file's statements, and the options of its command line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class h_pdfile;

enum t_bbop : uint32_t {
  BBOP_DUMMY = 0,
  BBOP_LOAD = 1,
  BBOP_SAVE = 2,
  BBOP_GENERATE = 3,
  BBOP_REC = 4,
  BBOP_ADD = 5,
  BBOP_DEL = 6,
  BBOP_DELDIR = 7,
  BBOP_MAKEPROG = 8,
  BBOP_FORCEEXIT = 9,
  BBOP_DELFILE = 10,
  BBOP_SETCNAME = 11,
  BBOP_SETENTRY = 12,
  BBOP_CHECK = 13,
  BBOP_RUN = 14,
  BBOP_EXEC = 15,
  BBOP_FDELDIR = 16,
  BBOP_FCREATEDIR = 17,
  BBOP_ARC_OPEN = 18,
  BBOP_ARC_CLOSE = 19,
  BBOP_ARC_FADD = 20,
  BBOP_ARC_ADDDIR = 21,
  BBOP_ARC_COMP = 22,
  BBOP_COUNT = 23,
};

struct t_bbop_work {
  uint32_t op = BBOP_DUMMY;
  std::string argument;
};

// "BBOP_LOAD" and so on; a code of BBOP_COUNT or more gives "BBOP_DUMMY".
const char* bbop_name(uint32_t code);

// A statement "code, argument" of a work block: the code is its first field, read by the work
// file's Scan as unsigned ("0x" for hexadecimal, a leading 0 for octal, a variable's value), the argument everything
// after the first comma, trimmed of blanks, tabs and commas at both ends. false for a code of 0 or BBOP_COUNT and
// above: such a statement is dropped.
bool parse_work(h_pdfile& file, std::string_view statement, t_bbop_work& work);

struct t_build_options {
  std::string work_file;
  std::string block;  // empty when the line has no "-pr:"
};

// Finds "-b:" and "-pr:" in the options text (the command line after the program path): each
// value runs to the next comma and is trimmed as a file name option is. false without "-b:".
bool parse_build_options(std::string_view options, t_build_options& out);
