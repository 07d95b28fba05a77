// The script-block editor's script files: 8-bit text with CR LF line ends, an include line, then
// one block per item:
//
//   //<name>
//   {
//   <TAB>
//   <TAB><statement>;          one line per statement of the body
//   <TAB>
//   }
//   <empty line>
//
// Reading scans the text character by character: "//" names the next item with the rest of its
// line (the scan goes on after that line); "{" gives it the text up to the next "}" as its body (CR, LF and TAB
// removed), and when no name came first, the text after the "{" up to and including its first ';' as its name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One item of a script: named after the block it was made from; its body holds no line end.
struct t_script_item {
  std::string name;
  std::string body;
};

// The bytes of a script file of the items; items with an empty name (deleted ones) are left out.
std::string write_script(const std::vector<t_script_item>& items);

// The items of a script file's text, in order. Nothing is read past the end: a block without "}"
// takes the rest of the text as its body, and a "{" with neither a name before it nor a ';'
// after it takes the rest as its name.
std::vector<t_script_item> read_script(std::string_view text);
