// The linkers' lists of the plug-in's exports (plugin/vantorel.def for the
// DLL, plugin/exports.map for the shared object) name what abi/exports.h
// lists, and nothing else; the DLL's ordinals follow the names' alphabetical
// order.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "abi/exports.h"

namespace {

std::string ReadSource(const std::string& path) {
  std::ifstream in(std::string(VANTOREL_SOURCE_DIR) + "/" + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Listed() {
  return {std::begin(vantorel::kPluginExportNames), std::end(vantorel::kPluginExportNames)};
}

std::string Joined(const std::vector<std::string>& names) {
  std::string all;
  for (const std::string& name : names) all += (all.empty() ? "" : " ") + name;
  return all;
}

// What the module definition file's EXPORTS section and the version script's
// global section name, against the list; empty when they agree.
std::string Disagreement(const std::string& def, const std::string& map) {
  std::vector<std::string> defNames, ordinals, mapNames;
  std::istringstream defLines(def);
  bool exports = false;
  for (std::string line; std::getline(defLines, line);) {
    std::istringstream words(line);
    std::string first, ordinal;
    if (!(words >> first) || first[0] == ';') continue;
    if (first == "EXPORTS") {
      exports = true;
    } else if (exports) {
      words >> ordinal;
      defNames.push_back(first);
      ordinals.push_back(ordinal);
    }
  }
  std::istringstream mapWords(map);
  bool global = false;
  for (std::string word; mapWords >> word;) {
    if (word == "global:" || word == "local:") {
      global = word == "global:";
    } else if (global && word.size() > 1 && word.back() == ';') {
      mapNames.push_back(word.substr(0, word.size() - 1));
    }
  }
  std::vector<std::string> listed = Listed();
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> expectedOrdinals;
  for (std::size_t i = 1; i <= listed.size(); ++i)
    expectedOrdinals.push_back("@" + std::to_string(i));
  std::string why;
  if (defNames != listed)
    why += "the .def exports " + Joined(defNames) + ", the list in order " + Joined(listed) + "; ";
  else if (ordinals != expectedOrdinals)
    why +=
        "the .def's ordinals are " + Joined(ordinals) + ", not " + Joined(expectedOrdinals) + "; ";
  std::sort(mapNames.begin(), mapNames.end());
  if (mapNames != listed) why += "the .map exports " + Joined(mapNames) + "; ";
  return why;
}

TEST(PluginExports, TheLinkersListsAgreeWithTheExportList) {
  std::string def = ReadSource("plugin/vantorel.def");
  std::string map = ReadSource("plugin/exports.map");
  ASSERT_FALSE(def.empty() || map.empty()) << "cannot read the plug-in's .def or .map";
  EXPECT_EQ(Disagreement(def, map), "");
}

// Each fault the comparison must see, made from the real files.
TEST(PluginExports, TheComparisonSeesEachDrift) {
  const std::string def = ReadSource("plugin/vantorel.def");
  const std::string map = ReadSource("plugin/exports.map");
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  struct Case {
    const char* what;
    std::string def, map;
    const char* found;  // in the disagreement
  };
  const Case cases[] = {
      {"an export left out of the .def", replaced(def, "  DLLKill @5\n", ""), map,
       "the .def exports"},
      {"an export left out of the .map", def, replaced(map, "    DLLKill;\n", ""),
       "the .map exports"},
      {"an export more in the .map", def,
       replaced(map, "    DLLKill;\n", "    DLLKill;\n    Extra;\n"), "Extra"},
      {"ordinals out of alphabetical order",
       replaced(replaced(def, "DLLInit @3", "DLLInit @4"), "DLLInitPrivate @4",
                "DLLInitPrivate @3"),
       map, "ordinals"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(Disagreement(c.def, c.map).find(c.found), std::string::npos)
        << Disagreement(c.def, c.map);
  }
}

}  // namespace
