// The text object: the numbered texts of texts.txt in the environment's data folder, read on
// MSG_LINK. Each line is a number, a tab and the text; "\n" in a text is a line feed. Lines that
// do not start with a number are skipped; a later line of a number replaces an earlier one.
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
      if (ec != std::errc() || stop != line.data() + tab) continue;
      std::string text;
      for (size_t i = tab + 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
          text += '\n';
          ++i;
        } else {
          text += line[i];
        }
      }
      m_texts[number] = std::move(text);
    }
  }

  void DescribeFields(t_field_list& f) override { f.links({&m_env_name}).str("file", m_file, 260); }

  std::string m_env_name = "i_env:env";
  i_env* m_env = nullptr;
  std::string m_file = "texts.txt";  // "File", in the data folder
  std::map<uint32_t, std::string> m_texts;
  std::string m_missing;
};

h_object* CreateText(t_create_ctx* ctx) { return new h_text(ctx); }

}  // namespace

REGISTER_CLASS("i_text", CreateText);
