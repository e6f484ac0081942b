#include "tools/manifest.h"

#include <filesystem>
#include <set>

#include <toml++/toml.h>

namespace kov {

namespace {

constexpr int kMaxMenus = 9;
constexpr int kMaxMenuEntries = 8;

// Reads the values of one TOML table, reporting what is missing, of the
// wrong type, or not a key the manifest knows.
class Fields {
 public:
  Fields(const toml::table& table, std::string where, const Manifest& m, Problems& problems)
      : table_(table), where_(std::move(where)), m_(m), problems_(problems) {}
  ~Fields() {
    for (auto&& [key, node] : table_) {
      if (!used_.contains(std::string(key.str()))) {
        Report(node, "unknown key \"" + std::string(key.str()) + "\" in " + where_);
      }
    }
  }

  std::string String(const char* key, bool required, int* line = nullptr) {
    used_.insert(key);
    const toml::node* node = table_.get(key);
    if (!node) {
      if (required) problems_.Add(m_.path, Line(table_), 0, where_ + " has no " + key);
      return "";
    }
    if (line) *line = Line(*node);
    if (const auto value = node->value<std::string>()) return *value;
    Report(*node, std::string(key) + " must be a string in quotes");
    return "";
  }

  std::optional<std::int64_t> Integer(const char* key) {
    used_.insert(key);
    const toml::node* node = table_.get(key);
    if (!node) return std::nullopt;
    if (const auto value = node->value<std::int64_t>()) return *value;
    Report(*node, std::string(key) + " must be a whole number");
    return std::nullopt;
  }

  const toml::node* Node(const char* key) {
    used_.insert(key);
    return table_.get(key);
  }

  void Report(const toml::node& node, const std::string& message) {
    problems_.Add(m_.path, Line(node), 0, message);
  }

  static int Line(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

 private:
  const toml::table& table_;
  std::string where_;
  const Manifest& m_;
  Problems& problems_;
  std::set<std::string> used_;
};

EntryKind KindOf(const std::string& kind, bool& known) {
  known = true;
  if (kind.empty() || kind == "text") return EntryKind::kText;
  if (kind == "art") return EntryKind::kArt;
  if (kind == "picture") return EntryKind::kPicture;
  known = false;
  return EntryKind::kText;
}

ManifestEntry ReadEntry(const toml::table& table, const Manifest& m, Problems& problems) {
  Fields f(table, "an entry", m, problems);
  ManifestEntry e;
  e.line = Fields::Line(table);
  bool known = true;
  const std::string kind = f.String("kind", false);
  e.kind = KindOf(kind, known);
  if (!known) {
    problems.Add(m.path, e.line, 0,
                 "kind \"" + kind + "\": an entry is \"text\", \"art\" or \"picture\"");
  }
  e.file = f.String("file", true);
  e.title = f.String("title", false);  // where one is missing, the build says so
  if (const auto lines = f.Integer("lines")) e.lines = static_cast<int>(*lines);
  return e;
}

void ReadMenus(const toml::node* node, Manifest& m, Problems& problems) {
  const toml::array* menus = node ? node->as_array() : nullptr;
  if (!menus || menus->empty()) {
    problems.Add(m.path, 0, 0, "no [[menu]]: an issue has one to nine menus");
    return;
  }
  int first_beyond = 0;
  for (const toml::node& item : *menus) {
    const toml::table* table = item.as_table();
    if (!table) continue;
    Fields f(*table, "a [[menu]]", m, problems);
    ManifestMenu menu;
    menu.line = Fields::Line(item);
    menu.beyond_toolbar = static_cast<int>(m.menus.size()) >= kMaxMenus;
    if (menu.beyond_toolbar && first_beyond == 0) first_beyond = menu.line;
    menu.caption = f.String("caption", true);
    const toml::node* entries = f.Node("entries");
    const toml::array* list = entries ? entries->as_array() : nullptr;
    if (!list || list->empty()) {
      problems.Add(m.path, menu.line, 0, "the menu has no entries; a menu holds one to eight");
    } else {
      for (const toml::node& entry : *list) {
        if (!entry.as_table()) {
          problems.Add(m.path, Fields::Line(entry), 0,
                       "an entry is a table: { file = \"...\", ... }");
        } else if (static_cast<int>(menu.entries.size()) == kMaxMenuEntries) {
          problems.Add(m.path, Fields::Line(entry), 0,
                       "a ninth entry in the menu \"" + menu.caption +
                           "\"; a menu holds eight, so move it to another menu");
        } else {
          menu.entries.push_back(ReadEntry(*entry.as_table(), m, problems));
        }
      }
    }
    m.menus.push_back(std::move(menu));
  }
  if (const int count = static_cast<int>(m.menus.size()); count > kMaxMenus) {
    problems.Add(m.path, first_beyond, 0,
                 std::to_string(count) + " menus; the toolbar holds nine, so join " +
                     (count > 10 ? "menus 10 to " + std::to_string(count) + " with others"
                                 : "menu 10 with another"));
  }
}

void ReadLayout(const toml::table* table, Manifest& m, Problems& problems) {
  if (!table) return;
  Fields f(*table, "[layout]", m, problems);
  m.layout_line = Fields::Line(*table);
  if (const toml::node* order = f.Node("order"); order && order->as_array()) {
    for (const toml::node& n : *order->as_array()) {
      if (const auto v = n.value<std::int64_t>()) m.order.push_back(static_cast<int>(*v));
    }
  }
  if (const toml::node* pins = f.Node("pins"); pins && pins->as_table()) {
    for (auto&& [key, value] : *pins->as_table()) {
      const auto offset = value.value<std::int64_t>();
      const int entry = std::atoi(std::string(key.str()).c_str());
      if (!offset || entry < 1) {
        f.Report(value, "a pin is ENTRY = OFFSET, both whole numbers");
      } else {
        m.pins[entry] = static_cast<std::int32_t>(*offset);
      }
    }
  }
  if (const auto bytes = f.Integer("preface_bytes")) m.preface_bytes = static_cast<int>(*bytes);
}

}  // namespace

std::string SourcePath(const Manifest& m, const std::string& file) {
  return (std::filesystem::path(m.dir) / file).lexically_normal().string();
}

std::optional<Manifest> ReadManifest(const std::string& dir, Problems& problems) {
  Manifest m;
  m.dir = dir;
  m.path = SourcePath(m, kManifestName);
  toml::table root;
  try {
    root = toml::parse_file(m.path);
  } catch (const toml::parse_error& e) {
    if (!std::filesystem::exists(m.path)) {
      problems.Add(m.path, 0, 0, "no manifest: an issue folder holds an issue.toml");
    } else {
      problems.Add(m.path, static_cast<int>(e.source().begin.line),
                   static_cast<int>(e.source().begin.column), std::string(e.description()));
    }
    return std::nullopt;
  }
  Fields top(root, "the manifest", m, problems);
  if (const toml::table* magazine = top.Node("magazine") ? root["magazine"].as_table() : nullptr) {
    Fields f(*magazine, "[magazine]", m, problems);
    m.line = Fields::Line(*magazine);
    m.name = f.String("name", true);
    m.issue = f.String("issue", true);
    m.number = static_cast<int>(f.Integer("number").value_or(0));
    m.group = f.String("group", false);
    m.farewell = f.String("farewell", false);
    m.package = f.String("package", false);
  } else {
    problems.Add(m.path, 0, 0, "no [magazine] table with the magazine's name and issue");
  }
  if (const toml::table* screens = top.Node("screens") ? root["screens"].as_table() : nullptr) {
    Fields f(*screens, "[screens]", m, problems);
    for (const char* key : kScreenKeys) {
      ManifestFile& s = m.screens[key];
      s.file = f.String(key, true, &s.line);
    }
  } else {
    problems.Add(m.path, 0, 0, "no [screens] table naming the five screens");
  }
  if (const toml::table* pictures = top.Node("pictures") ? root["pictures"].as_table() : nullptr) {
    Fields f(*pictures, "[pictures]", m, problems);
    m.closing_picture.file = f.String("closing", true, &m.closing_picture.line);
    f.String("painter", false);  // read by the build, which runs the painter first
  } else {
    problems.Add(m.path, 0, 0, "no [pictures] table naming the closing picture");
  }
  m.preface.file = top.String("preface", false, &m.preface.line);
  ReadLayout(top.Node("layout") ? root["layout"].as_table() : nullptr, m, problems);
  ReadMenus(top.Node("menu"), m, problems);
  return m;
}

}  // namespace kov
