// The shared library exports exactly its public names and leaves the log external.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

std::set<std::string> dynamicSymbols(bool defined) {
  const std::string cmd = std::string("nm -D ") + (defined ? "--defined-only " : "--undefined-only ") + ZAZA_SO_PATH;
  std::set<std::string> names;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return names;
  char line[1024];
  while (fgets(line, sizeof line, p)) {
    std::istringstream in(line);
    std::string a, b, c;
    in >> a >> b >> c;
    const std::string name = c.empty() ? b : c;  // undefined lines have no address
    const std::string type = c.empty() ? a : b;
    if (defined && (type == "T" || type == "D" || type == "B" || type == "R" || type == "W" || type == "V" ||
                    type == "i" || type == "u")) {
      names.insert(name);
    }
    if (!defined) names.insert(name);
  }
  pclose(p);
  return names;
}

std::set<std::string> exportMapNames() {
  std::ifstream in(ZAZA_EXPORT_MAP);
  std::set<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    // Entries are lines of the form "    name;".
    std::istringstream words(line);
    std::string word;
    if (!(words >> word) || word.size() < 2 || word.back() != ';') continue;
    word.pop_back();
    bool identifier = true;
    for (char c : word) identifier &= (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (identifier) names.insert(word);
  }
  return names;
}

// Names built so far; grows as the library does.
const std::set<std::string> kBuilt = {
    "Mfnry303",
    "Mfnrjmf9K6K5NQ",
    "Mfnry404",
    "Mfnruf6H4LqsSk",
    "Mfnry101",
    "Mfnry202",
    "EstimateSharpnessScoreAndSortAnchorToFirst",
    "MfnriKtXNRGAUM",
    "MfnryPGmb6U2bt",
    "ZazaAbortFrame",
    "ZazaIsFrameAborted",
    "ZazaResetFrameAbortFlag",
    "ZazaSetFrameRunningState",
    "lynLUT8Approx2DEighthPerRow_asm",
    "lynAlphaBlendEighthPerRow_asm",
    "lynChromaBoostEighthPerRow_asm",
    "addConstant_kpa",
    "lynV5w_1",
};

TEST(Exports, OnlyPublicNamesLeaveTheLibrary) {
  const std::set<std::string> allowed = exportMapNames();
  ASSERT_FALSE(allowed.empty());
  for (const std::string& name : dynamicSymbols(true)) {
    if (name.rfind("LOG", 0) == 0 || name.find("@") != std::string::npos) continue;
    EXPECT_TRUE(allowed.count(name)) << "unexpected export " << name;
    EXPECT_TRUE(kBuilt.count(name)) << name << " exported but not listed as built";
  }
  const std::set<std::string> defined = dynamicSymbols(true);
  for (const std::string& name : kBuilt) {
    EXPECT_TRUE(allowed.count(name)) << name << " missing from the export map";
    EXPECT_TRUE(defined.count(name)) << name << " not exported";
  }
}

// Entries that write to the log; the row kernels and the entries without image work
// log nothing, so the log becomes an import only once one of these is built.
const std::set<std::string> kLogging = {"Mfnrjmf9K6K5NQ", "EstimateSharpnessScoreAndSortAnchorToFirst",
                                        "MfnriKtXNRGAUM", "MfnryPGmb6U2bt"};

TEST(Exports, LogIsAnExternalSymbol) {
  bool logs = false;
  for (const std::string& name : kLogging) logs |= kBuilt.count(name) > 0;
  if (logs) {
    EXPECT_TRUE(dynamicSymbols(false).count("__android_log_print"));
  }
  EXPECT_FALSE(dynamicSymbols(true).count("__android_log_print"));
}

}  // namespace
