// Script statements and the templates made of them.
//
// A body is a run of statements, each the text up to and including the next ';'; what follows
// the last ';' is a tail that belongs to no statement. A statement holding '=' has a key, the
// text up to and including its first '=', and fields: the text after the '=' split at every ',',
// the last field ending at the ';'. A template is a body whose fields are placeholders, each
// ending in a label between '[' and ']'; what stands right before the '[' gives the kind:
//
//   "%n(" minimum "-" maximum ")[" label "]"   a number between minimum and maximum (included)
//   "%s[" label "]"                            any text
//   "%e" k "[" label "]"                       a word of the list of kind k (2 to 7)
//
// Texts are cp1251 bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "script/script_vocabulary.h"

// One statement of a body; the views point into the body that was read.
struct t_script_statement {
  std::string_view text;                 // the whole statement, its ';' included
  std::string_view key;                  // up to and including the first '='; empty without '='
  std::vector<std::string_view> fields;  // blanks included, separators excluded; none without '='
};

struct t_script_body {
  std::vector<t_script_statement> statements;
  std::string_view tail;  // the text after the last ';'
};

// Splits a body into statements and fields.
t_script_body read_statements(std::string_view body);

// The number a text begins with: leading white space, an optional sign, digits with an optional
// point and an optional exponent; 0 when no number begins the text. Only decimal text counts:
// "INFANTRY" and "nan" are 0, and "0x10" is the 0 it begins with.
double script_number(std::string_view text);

// A placeholder of a template; the views point into the template.
struct t_placeholder {
  std::string_view label;  // between '[' and ']'
  int kind = FK_NUMBER;    // the digit after "%e" may make any value; only 2 to 7 have a list
  // A number's range as written ("-5-" and "1" in "%n(-5--1)"), split at the last '-' between
  // the '(' and the ')' right before the '['. A number written without one keeps the range
  // -4000 to 4000 and empty texts.
  bool has_range = false;
  std::string_view min_text;
  std::string_view max_text;
  float minimum = -4000.0f;
  float maximum = 4000.0f;
};

// Reads the placeholder whose '[' stands at open and whose ']' stands at close (open < close).
t_placeholder read_placeholder(std::string_view text, size_t open, size_t close);

// Every placeholder of a template, in order: each ']' closes the placeholder begun at the last
// '[' before it; a ']' with no '[' since the previous placeholder is ordinary text.
std::vector<t_placeholder> read_placeholders(std::string_view text);

// The template a script item's statements make: each field becomes a number placeholder when
// its number is not 0, else the word placeholder of the first kind whose list holds it, else a
// text placeholder, labelled "Число_n", section name "_n" or "Строка_n" (n from 1 through the
// whole body). A field is classified by its text after its last blank. Statements without '='
// and the tail are kept unchanged.
std::string make_block_template(std::string_view body);

// The template that fills an item whose name is no block: every field becomes "%s[Параметр_n]"
// and the fields' own texts are dropped.
std::string make_generic_template(std::string_view body);
