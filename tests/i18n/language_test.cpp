// Choosing the language at start-up and upper-casing for display.
#include "i18n/language.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "i18n/catalogue.h"

namespace vyr::patcher {
namespace {

TEST(LanguageChoice, LocaleNames) {
  struct Case {
    std::u16string name;
    int index;
  };
  const std::vector<Case> cases = {
      {u"pt-BR", 3}, {u"pt-PT", 2}, {u"PT-br", 3}, {u"pT-Br", 3}, {u"pt", 2},   {u"pt-AO", 2},
      {u"en-GB", 0}, {u"es-MX", 4}, {u"fr-CA", 7}, {u"ja-JP", 0}, {u"arn-CL", 6}, {u"de-CH", 1},
      {u"ro-MD", 5}, {u"ru-UA", 8}, {u"AR-sa", 6}, {u"frr", 7},   {u"", 0},     {u"p", 0},
      {u"ptbr", 2},  {u"x-pt-br", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LanguageFromLocaleName(c.name), c.index) << std::string(c.name.begin(), c.name.end());
  }
}

TEST(LanguageChoice, StartupOrder) {
  const int detected = DetectLanguage();
  EXPECT_EQ(StartupLanguage(8, 1), 8);           // --lang=ru beats "de" in the file
  EXPECT_EQ(StartupLanguage(-1, 1), 1);          // --lang=xx is ignored: the file decides
  EXPECT_EQ(StartupLanguage(-1, -1), detected);  // neither: the locale
  EXPECT_EQ(StartupLanguage(0, 5), 0);           // English is an index like any other
  EXPECT_EQ(StartupLanguage(-1, 0), 0);
}

#ifndef _WIN32
// Sets the locale variables for one test and puts the old values back afterwards.
class LocaleEnvironment : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::string(value) : std::string("\x01unset"));
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < 3; ++i) Set(kNames[i], saved_[i] == "\x01unset" ? nullptr : saved_[i].c_str());
  }
  static void Set(const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::string> saved_;
};

TEST_F(LocaleEnvironment, DetectReadsLcAllThenLcMessagesThenLang) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    int index;
  };
  const std::vector<Case> cases = {
      {"pt_BR.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", 3},
      {nullptr, "de_DE.UTF-8", "fr_FR.UTF-8", 1},
      {"", "de_DE.UTF-8", "fr_FR.UTF-8", 1},  // empty means unset
      {nullptr, nullptr, "fr_CA.UTF-8", 7},
      {nullptr, nullptr, "pt_PT@euro", 2},
      {nullptr, nullptr, "ar_EG", 6},
      {nullptr, nullptr, "C", 0},
      {nullptr, nullptr, "POSIX", 0},
      {nullptr, nullptr, "ja_JP.UTF-8", 0},
      {nullptr, nullptr, nullptr, 0},
  };
  for (const Case& c : cases) {
    Set("LC_ALL", c.lcAll);
    Set("LC_MESSAGES", c.lcMessages);
    Set("LANG", c.lang);
    EXPECT_EQ(DetectLanguage(), c.index) << (c.lcAll ? c.lcAll : "-") << " " << (c.lang ? c.lang : "-");
  }
}
#endif

// ctest starts this program with LC_ALL=pt_BR.UTF-8, which Wine also turns into the
// user's default locale; the variable below says which index that must give.
TEST(LanguageChoice, DetectFollowsTheUserLocale) {
  const int index = DetectLanguage();
  EXPECT_GE(index, 0);
  EXPECT_LT(index, kLanguageCount);
  const char* expected = std::getenv("VYR_TEST_LOCALE_INDEX");
  if (expected == nullptr) GTEST_SKIP() << "not started by ctest";
  EXPECT_EQ(index, std::atoi(expected));
}

class DisplayUpperTest : public testing::Test {
 protected:
  void TearDown() override { SetLanguage(0); }
};

TEST_F(DisplayUpperTest, SettingsTitleInEveryLanguage) {
  const std::vector<std::u16string> expected = {
      u"SETTINGS", u"EINSTELLUNGEN", u"DEFINIÇÕES", u"CONFIGURAÇÕES", u"AJUSTES",
      u"SETĂRI",   u"الإعدادات",     u"PARAMÈTRES", u"НАСТРОЙКИ",
  };
  for (int lang = 0; lang < kLanguageCount; ++lang) {
    SetLanguage(lang);
    EXPECT_EQ(ToDisplayUpper(GetText(Text::SettingsTitle)), expected[lang]) << GetLanguage(lang).code;
  }
}

TEST_F(DisplayUpperTest, AccentsAndScriptsAreKept) {
  struct Case {
    int language;
    std::u16string text, expected;
  };
  const std::vector<Case> cases = {
      {7, u"Désactivé à jour", u"DÉSACTIVÉ À JOUR"},
      {5, u"fișierul țintă", u"FIȘIERUL ȚINTĂ"},
      {8, u"ёжик", u"ЁЖИК"},
      {4, u"¡listo! año", u"¡LISTO! AÑO"},
      {2, u"ação", u"AÇÃO"},
      {0, u"Patch 12 {1}", u"PATCH 12 {1}"},
      // Character for character, as Windows maps: the sharp s stays one letter.
      {1, u"Schließen", u"SCHLIEßEN"},
      {1, u"Bildschirmgröße", u"BILDSCHIRMGRÖßE"},
      {0, u"ﬁle", u"ﬁLE"},
      {0, u"\U00010428x", u"\U00010400X"},  // outside the BMP: Deseret small to capital
      {0, u"", u""},
  };
  for (const Case& c : cases) {
    SetLanguage(c.language);
    EXPECT_EQ(ToDisplayUpper(c.text), c.expected);
  }
}

// Both systems map one character to one: every catalogue text keeps its length, and
// text without letters to change (Arabic, digits, placeholders) comes back as it was.
TEST_F(DisplayUpperTest, EveryCatalogueTextMapsCharacterForCharacter) {
  for (int lang = 0; lang < kLanguageCount; ++lang) {
    SetLanguage(lang);
    for (int id = 0; id < kTextCount; ++id) {
      const std::u16string text = GetText(static_cast<Text>(id));
      const std::u16string upper = ToDisplayUpper(text);
      EXPECT_EQ(upper.size(), text.size()) << "text " << id << " language " << GetLanguage(lang).code;
      if (lang == 6) {
        for (std::size_t i = 0; i < text.size(); ++i) {
          if (text[i] >= 0x0600 && text[i] <= 0x06FF) {
            EXPECT_EQ(upper[i], text[i]) << "text " << id;
          }
        }
      }
      EXPECT_EQ(ToDisplayUpper(upper), upper) << "text " << id << " language " << GetLanguage(lang).code;
    }
  }
}

}  // namespace
}  // namespace vyr::patcher
