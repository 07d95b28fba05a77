#include "settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "file_lock.h"
#include "kernel.h"

namespace plat {

namespace {

struct t_value {
  std::string name;
  bool is_dword = false;
  std::string text;
  uint32_t dword = 0;
};

struct t_key {
  std::string name;
  std::vector<t_value> values;
};

bool same_name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Quoted text with '\\', '"', CR and LF escaped, so that each value stays on one line.
std::string quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"')
      out += '\\', out += c;
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out + "\"";
}

// Reads a quoted text at pos; pos moves past the closing quote. false when it is not one.
bool unquote(const std::string& line, size_t& pos, std::string& out) {
  if (pos >= line.size() || line[pos] != '"') return false;
  out.clear();
  for (++pos; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c == '\\' && pos + 1 < line.size()) {
      char n = line[++pos];
      out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      out += c;
    }
  }
  return false;
}

// The store's keys. A store that is there but cannot be read (too large for one this program
// wrote, or unreadable) reads as empty and sets *whole false, so that no change is written over
// it; a missing store is whole.
std::vector<t_key> load(bool* whole = nullptr) {
  std::vector<t_key> keys;
  std::string text;
  constexpr size_t MAX_STORE_BYTES = 16u << 20;
  const std::string path = settings_path();
  if (whole) *whole = true;
  if (!read_file(path, text, MAX_STORE_BYTES)) {
    if (whole) *whole = path.empty() || !file_exists(path);
    return keys;
  }
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      keys.push_back(t_key{line.substr(1, line.size() - 2), {}});
      continue;
    }
    if (keys.empty() || line.empty()) continue;
    t_value v;
    size_t pos = 0;
    if (line[0] == '@') {
      pos = 1;
    } else if (!unquote(line, pos, v.name)) {
      continue;  // a line of no known form is dropped
    }
    if (pos >= line.size() || line[pos] != '=') continue;
    ++pos;
    if (line.compare(pos, 6, "dword:") == 0) {
      char* stop = nullptr;
      const char* digits = line.c_str() + pos + 6;
      unsigned long n = std::strtoul(digits, &stop, 16);
      if (stop == digits || n > 0xFFFFFFFFul) continue;
      v.is_dword = true;
      v.dword = static_cast<uint32_t>(n);
    } else if (!unquote(line, pos, v.text)) {
      continue;
    }
    keys.back().values.push_back(std::move(v));
  }
  return keys;
}

// Holds the store's lock for a read-modify-write, so that writers in other processes (and
// threads) never lose each other's values. The folder is made when the lock file cannot be
// opened without it (the first change of a new store).
class t_store_lock {
 public:
  t_store_lock() : m_path(settings_path()) {
    m_lock.emplace(m_path);
    if (m_lock->held() || m_path.empty()) return;
    m_lock.reset();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), ec);
    m_lock.emplace(m_path);
  }

 private:
  std::string m_path;
  std::optional<t_file_lock> m_lock;
};

bool save(const std::vector<t_key>& keys) {
  std::string text;
  for (const t_key& k : keys) {
    text += '[';
    text += k.name;
    text += "]\n";
    for (const t_value& v : k.values) {
      if (v.name.empty())
        text += '@';
      else
        text += quote(v.name);
      if (v.is_dword) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08x", v.dword);
        text += "=dword:";
        text += hex;
        text += '\n';
      } else {
        text += '=';
        text += quote(v.text);
        text += '\n';
      }
    }
    text += "\n";
  }
  std::string path = settings_path();
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  return write_file_replacing(path, text.data(), text.size());
}

t_key* find_key(std::vector<t_key>& keys, const std::string& name) {
  for (t_key& k : keys)
    if (same_name(k.name, name)) return &k;
  return nullptr;
}

t_value* find_value(t_key* key, const std::string& name) {
  if (!key) return nullptr;
  for (t_value& v : key->values)
    if (same_name(v.name, name)) return &v;
  return nullptr;
}

// Key names use '\' as the separator; a '/' is taken as one too.
std::string key_name(const std::string& key) {
  std::string k = key;
  for (char& c : k)
    if (c == '/') c = '\\';
  while (!k.empty() && k.back() == '\\') k.pop_back();
  return k;
}

bool same_value(const t_value& a, const t_value& b) {
  return a.name == b.name && a.is_dword == b.is_dword && (a.is_dword ? a.dword == b.dword : a.text == b.text);
}

// Sets each (key, value) pair in one locked read-modify-write, creating keys as needed. A change
// that finds every value already as given leaves the file alone: the store already holds it, and
// callers that write their whole state often (the editors on every clear) cost no write and sync.
bool set_values(const std::vector<std::pair<std::string, t_value>>& values) {
  t_store_lock lock;
  bool whole = true;
  std::vector<t_key> keys = load(&whole);
  if (!whole) return false;
  bool changed = false;
  for (const auto& [key, value] : values) {
    std::string kname = key_name(key);
    t_key* k = find_key(keys, kname);
    if (!k) {
      keys.push_back(t_key{kname, {}});
      k = &keys.back();
      changed = true;
    }
    t_value* v = find_value(k, value.name);
    if (v && same_value(*v, value)) continue;
    changed = true;
    if (v)
      *v = value;
    else
      k->values.push_back(value);
  }
  return changed ? save(keys) : true;
}

bool set_value(const std::string& key, const t_value& value) { return set_values({{key, value}}); }

}  // namespace

std::string home_folder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  // Without a usable HOME the user database says where the home is; a relative folder would be
  // the current one, where anybody's files may stand.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry;
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

std::string settings_path() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (config && config[0] == '/') {
    base = config;
  } else {
    const std::string home = home_folder();
    if (home.empty()) return {};
    base = home + "/.config";
  }
  return base + "/ferrum/settings.reg";
}

bool settings_key_exists(const std::string& key) {
  std::vector<t_key> keys = load();
  return find_key(keys, key_name(key)) != nullptr;
}

bool settings_create_key(const std::string& key) {
  t_store_lock lock;
  bool whole = true;
  std::vector<t_key> keys = load(&whole);
  std::string kname = key_name(key);
  if (find_key(keys, kname)) return true;
  if (!whole) return false;
  keys.push_back(t_key{kname, {}});
  return save(keys);
}

bool settings_get_string(const std::string& key, const std::string& name, std::string& out) {
  std::vector<t_key> keys = load();
  t_value* v = find_value(find_key(keys, key_name(key)), name);
  if (!v || v->is_dword) return false;
  out = v->text;
  return true;
}

bool settings_get_dword(const std::string& key, const std::string& name, uint32_t& out) {
  std::vector<t_key> keys = load();
  t_value* v = find_value(find_key(keys, key_name(key)), name);
  if (!v || !v->is_dword) return false;
  out = v->dword;
  return true;
}

bool settings_set_string(const std::string& key, const std::string& name, const std::string& value) {
  t_value v;
  v.name = name;
  v.text = value;
  return set_value(key, v);
}

bool settings_set_strings(const std::vector<t_setting_string>& values) {
  std::vector<std::pair<std::string, t_value>> changes;
  changes.reserve(values.size());
  for (const t_setting_string& s : values) {
    t_value v;
    v.name = s.name;
    v.text = s.value;
    changes.emplace_back(s.key, std::move(v));
  }
  return set_values(changes);
}

bool settings_set_dword(const std::string& key, const std::string& name, uint32_t value) {
  t_value v;
  v.name = name;
  v.is_dword = true;
  v.dword = value;
  return set_value(key, v);
}

bool settings_delete_value(const std::string& key, const std::string& name) {
  t_store_lock lock;
  std::vector<t_key> keys = load();
  t_key* k = find_key(keys, key_name(key));
  if (!k) return false;
  for (auto it = k->values.begin(); it != k->values.end(); ++it) {
    if (same_name(it->name, name)) {
      k->values.erase(it);
      return save(keys);
    }
  }
  return false;
}

}  // namespace plat
