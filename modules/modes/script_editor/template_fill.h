// Filling a template: one row per field of a statement with '=' that holds a placeholder (the
// field's last "[...]" gives the row its label, kind and range); the rows' values replace those
// fields, and every other text of the template stays as it is. A bracket pair outside such a
// field is text, so rows and the fields they fill stay aligned.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct t_fill_row {
  std::string label;  // between the brackets
  std::string shown;  // the label, and for a number with a range "(min..max)" as written
  int kind = 0;       // t_field_kind; kinds outside 2 to 7 have no words
  float minimum = -4000.0f;
  float maximum = 4000.0f;
  size_t field = 0;  // the field's place among all fields of the statements with '='
};

// The rows of a template, in order.
std::vector<t_fill_row> fill_rows(std::string_view templ);

// The values the rows start with. An empty body gives "ЧИСЛО" for a number, "СТРОКА" for a text
// and the first description of a word's kind; otherwise each row takes the body's field at its
// own field's place (blanks included; a word shown by its description when it is a word of the
// kind, else as it stands), and a row past the body's fields takes nothing.
std::vector<std::string> fill_values(const std::vector<t_fill_row>& rows, std::string_view body);

// The template with the rows' fields replaced by the values, in row order: a word row's value is
// turned back into its word when it is a description of the kind, else written as it stands.
// Fields past the last value keep their placeholders.
std::string fill_template(std::string_view templ, const std::vector<t_fill_row>& rows,
                          const std::vector<std::string>& values);

// Whether a number row takes the text: its number (0 when none begins it) lies in the range.
bool fill_in_range(const t_fill_row& row, std::string_view text);
