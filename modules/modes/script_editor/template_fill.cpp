/*
 * Links a template, its rows and an item's body by field place: a running count over the fields of
 * statements with '='. fill_rows records the place of each placeholder field, fill_values looks up
 * the body's field at that place, and fill_template puts the value back there. The body should
 * therefore have the same field layout as the template.
 */
#include "script_editor/template_fill.h"

#include "script/script_template.h"
#include "script/script_vocabulary.h"
#include "utils.h"

namespace {

std::string cp1251(std::u16string_view wide) {
  std::string text;
  FromWide(text, wide);
  return text;
}

// Calls visit(field text, field's place) for every field of the statements with '='.
template <class Visit>
void for_each_field(const t_script_body& read, Visit visit) {
  size_t place = 0;
  for (const t_script_statement& statement : read.statements)
    for (std::string_view field : statement.fields) visit(field, place++);
}

}  // namespace

std::vector<t_fill_row> fill_rows(std::string_view templ) {
  std::vector<t_fill_row> rows;
  // The place counts fields without a placeholder too: when the first and third of three fields
  // hold one, the rows get places 0 and 2.
  for_each_field(read_statements(templ), [&](std::string_view field, size_t place) {
    const std::vector<t_placeholder> found = read_placeholders(field);
    if (found.empty()) return;
    const t_placeholder& p = found.back();
    t_fill_row row;
    row.label = std::string(p.label);
    row.kind = p.kind;
    row.field = place;
    row.shown = row.label;
    if (p.kind == FK_NUMBER) {
      row.minimum = p.minimum;
      row.maximum = p.maximum;
      // The limits are shown as typed in the template, so a label X with limits 0 and 10 reads
      // "X(0..10)".
      if (p.has_range) row.shown.append("(").append(p.min_text).append("..").append(p.max_text).append(")");
    }
    rows.push_back(std::move(row));
  });
  return rows;
}

std::vector<std::string> fill_values(const std::vector<t_fill_row>& rows, std::string_view body) {
  std::vector<std::string> values;
  if (body.empty()) {
    static const std::string number = cp1251(u"ЧИСЛО"), text = cp1251(u"СТРОКА");
    for (const t_fill_row& row : rows) {
      if (row.kind == FK_NUMBER)
        values.push_back(number);
      else if (row.kind == FK_STRING)
        values.push_back(text);
      else {
        const std::vector<std::string> choices = word_choices(row.kind);
        values.push_back(choices.empty() ? std::string() : choices.front());
      }
    }
    return values;
  }
  std::vector<std::string_view> fields;
  for_each_field(read_statements(body), [&](std::string_view field, size_t) { fields.push_back(field); });
  for (const t_fill_row& row : rows) {
    // A body shorter than the template still gives one value per row, so rows and values keep
    // matching indexes.
    if (row.field >= fields.size()) {
      values.emplace_back();
      continue;
    }
    const std::string_view field = fields[row.field];
    const std::string* description = description_of_word(field, row.kind);
    values.push_back(description ? *description : std::string(field));
  }
  return values;
}

std::string fill_template(std::string_view templ, const std::vector<t_fill_row>& rows,
                          const std::vector<std::string>& values) {
  const t_script_body read = read_statements(templ);
  std::string out;
  size_t place = 0, next = 0;
  for (const t_script_statement& statement : read.statements) {
    if (statement.key.empty()) {
      out += statement.text;
      continue;
    }
    out += statement.key;
    for (size_t i = 0; i < statement.fields.size(); ++i, ++place) {
      // Only the next unused row is compared, so rows must be in rising field order, as fill_rows
      // makes them. With rows at places 0 and 2 and values p and q, the fields a,b,c come out as
      // "p,b,q;".
      if (next < rows.size() && next < values.size() && rows[next].field == place) {
        const std::string* word = word_of_description(values[next], rows[next].kind);
        out += word ? *word : values[next];
        ++next;
      } else {
        out += statement.fields[i];
      }
      out += i + 1 < statement.fields.size() ? ',' : ';';
    }
  }
  out += read.tail;
  return out;
}

bool fill_in_range(const t_fill_row& row, std::string_view text) {
  // Both limits are included: with the default range "4000" passes and "4000.5" does not. Text
  // with no number counts as 0, so it passes only when the range includes 0.
  const double value = script_number(text);
  return value >= row.minimum && value <= row.maximum;
}
