// Script statements and templates are typed by designers and stored in the library file: the
// two procedures that make templates and the placeholder reader take any bytes without a crash.
// A made template keeps the statements of its body and has one placeholder per field, unless
// the body's own text holds brackets.
#include <cstdint>
#include <string>
#include <string_view>

#include "script/script_template.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

size_t FieldCount(const t_script_body& body) {
  size_t n = 0;
  for (const t_script_statement& statement : body.statements) n += statement.fields.size();
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const t_script_body read = read_statements(body);
  const std::string block = make_block_template(body);
  const std::string generic = make_generic_template(body);
  // The raw bytes as a template, as the filling dialog reads one.
  for (const t_placeholder& p : read_placeholders(body)) {
    Check(p.label.data() >= body.data() && p.label.data() + p.label.size() <= body.data() + body.size());
    script_words(p.kind);
    script_section(p.kind);
  }
  for (const std::string* made : {&block, &generic}) {
    const t_script_body again = read_statements(*made);
    Check(again.statements.size() == read.statements.size());
    Check(again.tail == read.tail);
    Check(FieldCount(again) == FieldCount(read));
  }
  if (body.find_first_of("[]") == std::string_view::npos) {
    for (const t_placeholder& p : read_placeholders(generic)) Check(p.kind == FK_STRING);
    const auto placeholders = read_placeholders(block);
    Check(placeholders.size() == FieldCount(read));
    for (const t_placeholder& p : placeholders) {
      Check(p.kind >= FK_NUMBER && p.kind <= FK_LAST_WORD_KIND);
      if (p.kind == FK_NUMBER) Check(p.has_range && p.minimum == -4000.0f && p.maximum == 4000.0f);
    }
  }
  return 0;
}
