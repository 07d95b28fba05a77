// The text object: the numbered texts of texts.txt in the environment's data folder, read on
// MSG_LINK. Each line is a number, a tab and the text; "\n" in a text is a line feed. A line whose
// key starts with a letter names an object or a class ("i_t34" or "i_t34:target") with the name a
// player sees, which translate gives for the object's full name; its text "#<number>" stands for
// that numbered text. Other lines are skipped; a later line of a key replaces an earlier one.
#include <cctype>
#include <charconv>
#include <map>

#include "h_factory.h"
#include "i_env.h"
#include "i_text.h"
#include "kernel.h"
#include "t_field_list.h"

namespace {

// A texts file larger than this is not read.
constexpr size_t TEXTS_MAX_BYTES = 16u << 20;

class h_text final : public i_text {
 public:
  explicit h_text(t_create_ctx* ctx) : i_text(ctx->objman, "i_text:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_LINK, Handler(&h_text::OnLink), 0},
    };
    AddHandlers(table, std::size(table));
    t_link links[] = {Link(m_env_name, &m_env)};
    AddLinks(links, std::size(links));
  }

  const std::string& get(uint32_t number) override {
    auto it = m_texts.find(number);
    if (it != m_texts.end()) return it->second;
    // Built in place: "#" + std::to_string trips a false overlap warning of GCC 12 at -O3.
    m_missing.assign(1, '#');
    m_missing += std::to_string(number);
    return m_missing;
  }

  const std::string& translate(const std::string& name) override {
    uint32_t number = 0;
    if (name.size() > 1 && name[0] == '#') {
      auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), number);
      if (ec == std::errc() && end == name.data() + name.size()) return get(number);
    }
    // An object's full name: its own shown name, else its class's.
    auto named = m_names.find(name);
    if (named == m_names.end()) {
      const size_t colon = name.find(':');
      if (colon != std::string::npos) named = m_names.find(name.substr(0, colon));
    }
    if (named != m_names.end()) {
      const std::string& shown = named->second;
      if (shown.size() > 1 && shown[0] == '#' && shown[1] != '#') return translate(shown);
      return shown;
    }
    m_missing = name;
    return m_missing;
  }

  void format_label(const std::string& name, const std::string& commander, std::string& out, uint32_t side) override {
    out = translate(name);
    if (!commander.empty()) {
      out.append(" - ");
      out.append(translate(commander));
    }
    out.append(" [");
    out.append(std::to_string(side));
    out.append("]");
  }

  uint32_t count() override { return static_cast<uint32_t>(m_texts.size()); }

 private:
  int32_t OnLink(t_msg*) {
    m_texts.clear();
    m_names.clear();
    std::string folder = m_env ? m_env->get_params()->data_folder : std::string();
    std::string path = folder.empty() ? m_file : plat::native_path(folder) + "/" + m_file;
    std::string bytes;
    if (!plat::read_file(path, bytes, TEXTS_MAX_BYTES)) {
      Log("texts: cannot read " + path);
      return 0;
    }
    Parse(bytes);
    return 0;
  }

  void Parse(const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
      size_t end = bytes.find('\n', at);
      if (end == std::string::npos) end = bytes.size();
      std::string_view line(bytes.data() + at, end - at);
      at = end + 1;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      const size_t tab = line.find('\t');
      if (tab == std::string_view::npos) continue;
      uint32_t number = 0;
      auto [stop, ec] = std::from_chars(line.data(), line.data() + tab, number);
      const bool numbered = ec == std::errc() && stop == line.data() + tab;
      const bool named = tab > 0 && std::isalpha(static_cast<unsigned char>(line[0]));
      if (!numbered && !named) continue;
      std::string text;
      for (size_t i = tab + 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
          text += '\n';
          ++i;
        } else {
          text += line[i];
        }
      }
      if (numbered)
        m_texts[number] = std::move(text);
      else
        m_names[std::string(line.substr(0, tab))] = std::move(text);
    }
  }

  void DescribeFields(t_field_list& f) override { f.links({&m_env_name}).str("file", m_file, 260); }

  std::string m_env_name = "i_env:env";
  i_env* m_env = nullptr;
  std::string m_file = "texts.txt";  // "File", in the data folder
  std::map<uint32_t, std::string> m_texts;
  std::map<std::string, std::string> m_names;  // shown names by object or class name
  std::string m_missing;
};

h_object* CreateText(t_create_ctx* ctx) { return new h_text(ctx); }

}  // namespace

REGISTER_CLASS("i_text", CreateText);
