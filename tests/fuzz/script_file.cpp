// Script files of the script-block editor come from disk: any bytes must parse without a crash
// or a read past the end; the items read are written and read again, and every named item whose
// name and body hold no "{", "}", "//", CR, LF or TAB comes back unchanged, in order.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script_editor/script_file.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

bool Clean(std::string_view text) {
  return text.find_first_of("{}\r\n\t") == std::string_view::npos && text.find("//") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<t_script_item> first = read_script(text);
  for (const t_script_item& item : first)
    Check(item.body.find_first_of("\r\n\t") == std::string::npos && item.body.size() <= size);

  const std::vector<t_script_item> again = read_script(write_script(first));
  size_t at = 0;
  for (const t_script_item& item : first) {
    if (item.name.empty() || !Clean(item.name) || !Clean(item.body)) continue;
    while (at < again.size() && (again[at].name != item.name || again[at].body != item.body)) ++at;
    Check(at < again.size());
    ++at;
  }
  return 0;
}
