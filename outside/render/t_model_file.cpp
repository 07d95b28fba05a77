/*
 * Turns model text into a flat node array in one pass, resolving parent names to indexes as it
 * goes. A name map local to the call holds the nodes accepted so far, serving both the duplicate
 * check and the parent lookup. The first bad line ends the parse and discards everything read
 * before it.
 */
#include "t_model_file.h"

#include <unordered_map>

#include "text_words.h"

using outside::NextWord;
using outside::ParseFloat;

bool t_model_file::parse(std::string_view text, std::string* error) {
  nodes.clear();
  auto refuse = [&](size_t line_number, const std::string& why) {
    nodes.clear();
    if (error) *error = "line " + std::to_string(line_number) + ": " + why;
    return false;
  };
  // Checked before any line is read, hence line number 0 in the message.
  if (text.size() > MAX_BYTES)
    return refuse(0, std::to_string(text.size()) + " bytes, at most " + std::to_string(MAX_BYTES));
  std::unordered_map<std::string, int32_t> index_of;
  size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    size_t eol = text.find('\n');
    // Without a final newline eol is npos, and substr then takes all that remains.
    std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view rest = line;
    std::string_view name = NextWord(rest);
    if (name.empty() || name[0] == '#') continue;
    if (name.size() > MAX_NAME) return refuse(line_number, "a node name longer than " + std::to_string(MAX_NAME));
    if (nodes.size() >= MAX_NODES) return refuse(line_number, "more than " + std::to_string(MAX_NODES) + " nodes");
    if (index_of.count(std::string(name))) return refuse(line_number, "node " + std::string(name) + " named twice");
    t_model_node node;
    node.name = std::string(name);
    std::string_view parent = NextWord(rest);
    if (parent.empty()) return refuse(line_number, "no parent");
    if (parent != "-") {
      // A node enters the map only after its whole line is accepted, so naming itself or a later
      // node fails here. Parent indexes are therefore smaller than the child's own, which rules
      // out cycles.
      auto it = index_of.find(std::string(parent));
      if (it == index_of.end()) return refuse(line_number, "parent " + std::string(parent) + " not on an earlier line");
      node.parent = it->second;
    }
    if (!outside::ParseUnsigned(NextWord(rest), node.flags)) return refuse(line_number, "bad flags");
    float v[12];
    for (float& f : v)
      if (!ParseFloat(NextWord(rest), f)) return refuse(line_number, "expected 12 numbers after the flags");
    if (!NextWord(rest).empty()) return refuse(line_number, "more than 12 numbers after the flags");
    node.min = t_vec3(v[0], v[1], v[2]);
    node.max = t_vec3(v[3], v[4], v[5]);
    node.rest_translation = t_vec3(v[6], v[7], v[8]);
    node.rest_angles = t_vec3(v[9], v[10], v[11]);
    // Must precede the push: the size is still this node's index, and the move below empties its
    // name.
    index_of.emplace(node.name, static_cast<int32_t>(nodes.size()));
    nodes.push_back(std::move(node));
  }
  if (nodes.empty()) return refuse(line_number, "no node");
  return true;
}
