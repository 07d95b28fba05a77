// Reader of .pd parameter files: statements with "#include"/"#define" directives and comments,
// nested named blocks, typed variables of a "_vars" block, and the conversion of comma-separated
// statement fields by type letters (with calc expressions).
//
// A file is read whole into a flat list of statements (texts ended by ';', a brace, or, for a
// directive, the end of its line). A block is a "{" statement, its name as the next statement,
// its statements and a "}" statement. Nothing is reported: a file that cannot be read loads as
// empty, an absent block or key answers false and leaves the caller's outputs as they were.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "h_calc.h"
#include "t_var.h"

struct t_pd_statement {
  std::string text;                   // never empty
  const std::string* file = nullptr;  // the entry of the reader's file-name list
  int32_t line = 0;                   // the line on which the statement ended (from 1)
};

struct t_pd_define {
  std::string value;    // the replacement
  std::string pattern;  // '%' + name + '%'
};

struct t_pd_block {
  const t_pd_block* parent = nullptr;       // null at the top level
  size_t first = 0;                         // index of the block's "{" statement in the statement list
  uint32_t count = 0;                       // statements from the "{" to the "}" inclusive, nested blocks included
  bool closed = false;                      // the block's "}" was seen
  std::string name;                         // the statement after the "{", verbatim
  std::vector<const t_pd_block*> children;  // blocks opened directly inside, in order
};

// One entry of a key table: the type letter of the value (first character) and the key.
struct t_pd_key {
  std::string letters;
  std::string key;
};

using t_pd_pos = std::vector<t_pd_statement>::const_iterator;  // a statement position
using t_pd_handle = std::vector<t_pd_block>::const_iterator;   // a block handle
using t_pd_var_pos = std::map<std::string, t_var, std::less<>>::const_iterator;

class h_pdfile {
 public:
  // Includes nest at most this deep; a file that would be read deeper (an include cycle) is
  // skipped.
  static constexpr int MAX_INCLUDE_DEPTH = 16;
  // At most this many files are opened by one Load, so included files that include each other
  // several times over cannot make the work grow without bound.
  static constexpr size_t MAX_FILES = 4096;
  // One Load reads and makes at most this many bytes: every file it reads (includes too), the
  // text that define substitution adds, and for every statement and block a share for its
  // bookkeeping, so a file's cost in memory follows from its text. Past the budget the rest is
  // skipped and the reason is logged.
  static constexpr size_t MAX_LOAD_BYTES = 64u << 20;

  h_pdfile() = default;
  h_pdfile(const h_pdfile&) = delete;
  h_pdfile& operator=(const h_pdfile&) = delete;

  // Replaces the content with the file's and returns the number of statements; 0 when the file
  // cannot be read (the reader is then empty; the evaluator keeps its variables).
  int Load(const std::string& file_name, uint32_t reserved = 0);
  // Empties everything but the evaluator's variables.
  void Clear();

  // True when a block of that name (exact bytes) has that parent (null: top level); the last
  // such block wins. out may be null.
  bool FindBlock(std::string_view name, const t_pd_block* parent, t_pd_handle* out) const;
  bool FindVar(std::string_view name, t_pd_var_pos* out) const;

  // Walks the statements of a block. With a position and a first flag that is false, the walk
  // starts at the position and a step of 0 counts as 1; otherwise it starts at the block's "{".
  // The flag becomes false. Moves step statements forward along the whole list (not bounded by
  // the block): false, position unchanged, for a negative step or past the end of the list.
  bool NextStatement(const t_pd_block* block, t_pd_pos* position, bool* first, int step) const;
  bool NextStatementIn(const t_pd_handle* handle, t_pd_pos* position, bool* first, int step) const;

  // The first statement "key = value" among the block's count statements from its "{" (nested
  // blocks' statements included); key and value are trimmed of blanks.
  bool FindKey(const t_pd_block* block, std::string_view key, std::string* value) const;
  bool FindKeyIn(const t_pd_handle* handle, std::string_view key, std::string* value) const;

  // Converts the comma-separated fields of text by the type letters of format ("uqilfdsc", a
  // letter may be followed by a count; a leading '#' means the first output is an array of
  // output pointers, indexed by field number). Null outputs skip their fields; fields beyond the
  // outputs given are skipped too. Returns the number of fields converted.
  template <class... T>
  int Scan(std::string_view text, std::string_view format, T... outputs) {
    static_assert(((std::is_pointer_v<T> || std::is_null_pointer_v<T>)&&...), "Scan takes output pointers");
    void* list[sizeof...(T) + 1] = {const_cast<void*>(static_cast<const void*>(outputs))..., nullptr};
    return ScanV(text, format, list, sizeof...(T));
  }
  int ScanV(std::string_view text, std::string_view format, void* const* outputs, size_t count);

  // For each key with a non-null output whose FindKey succeeds, converts the value into the
  // output. Returns count.
  int ReadKeys(const t_pd_block* block, int count, const t_pd_key* keys, void* const* outputs);

  // Appends the texts of the block's inner statements (from its name's successor to the
  // statement before its "}"). Always true.
  bool ReadStatements(const t_pd_block* block, std::vector<std::string>* list) const;

  // Converts one field (trimmed of blanks and tabs) by the first letter of letters into output:
  // a field naming a variable takes the variable's stored bits; otherwise u/i/l/q read with the
  // 32-bit strtoul/strtol (base 0), f/d as floating-point text, s the text, c a calc expression.
  // False, nothing written, for an unknown letter.
  bool Convert(std::string field, std::string_view letters, void* output);

  const std::vector<t_pd_statement>& Statements() const { return m_statements; }
  const std::vector<t_pd_block>& Blocks() const { return m_blocks; }
  const std::deque<std::string>& FileNames() const { return m_file_names; }
  const std::map<std::string, t_var, std::less<>>& Vars() const { return m_vars; }
  // Why the last Load skipped part of its input (empty when nothing was skipped).
  const std::string& Skipped() const { return m_skipped; }
  // Whether the last Load's blocks were all closed and every statement found its place (no
  // stray "{" or "}").
  bool Balanced() const { return m_balanced; }
  h_calc& Calc() { return m_calc; }

 private:
  struct t_read_state;
  struct t_block_key {
    std::string_view name;
    const t_pd_block* parent;
    bool operator==(const t_block_key&) const = default;
  };
  struct t_block_key_hash {
    size_t operator()(const t_block_key& k) const {
      return std::hash<std::string_view>()(k.name) ^ (std::hash<const void*>()(k.parent) * 31);
    }
  };

  bool ReadFile(const std::string& file_name, int depth);
  void AddStatement(t_read_state& state);
  void Directive(const std::string& text, int depth);
  void ApplyDefines();
  void BuildBlocks();
  void InitConstants();
  // Takes bytes from the load's budget; false (and the reason noted once) when they do not fit.
  bool Spend(size_t bytes, const std::string& what);
  void ReadVars(const t_pd_block* block);
  void AddVar(const t_var& var);

  h_calc m_calc;
  std::vector<t_pd_statement> m_statements;
  std::vector<t_pd_define> m_defines;
  std::vector<t_pd_block> m_blocks;
  std::deque<std::string> m_file_names;
  std::map<std::string, t_var, std::less<>> m_vars;
  std::unordered_map<t_block_key, size_t, t_block_key_hash> m_block_map;
  bool m_include_refused = false;  // an include of this load was skipped (and told)
  std::string m_current_file;
  size_t m_budget_left = MAX_LOAD_BYTES;
  std::string m_skipped;
  bool m_balanced = true;
};
