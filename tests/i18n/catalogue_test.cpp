// The catalogue lookups, the language table and the shape of every translation.
#include "i18n/catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyr::patcher {
namespace {

std::u16string In(Text id, int language) { return GetTextIn(id, language); }

// Puts English back whatever a test did to the process-wide language.
class CatalogueTest : public testing::Test {
 protected:
  void TearDown() override { SetLanguage(0); }
};

TEST_F(CatalogueTest, LookupOutsideTheTableGivesEmptyText) {
  EXPECT_EQ(std::u16string(GetText(Text::ValueOff)), u"Off");
  EXPECT_EQ(std::u16string(GetText(static_cast<Text>(62))), u"");
  EXPECT_EQ(std::u16string(GetText(static_cast<Text>(-1))), u"");
  EXPECT_EQ(std::u16string(GetText(static_cast<Text>(INT32_MIN))), u"");
  EXPECT_EQ(std::u16string(GetText(Text::LauncherCaption)), u"LAUNCHER");
}

TEST_F(CatalogueTest, LanguageIndexOutsideTheTableMeansEnglish) {
  for (int bad : {9, -1, 12, INT32_MIN, INT32_MAX}) {
    SetLanguage(5);
    SetLanguage(bad);
    EXPECT_EQ(CurrentLanguage(), 0) << bad;
    EXPECT_STREQ(GetLanguage(bad).code, "en") << bad;
  }
  SetLanguage(8);
  EXPECT_EQ(CurrentLanguage(), 8);
}

TEST_F(CatalogueTest, LanguageTableRows) {
  struct Row {
    const char* code;
    std::u16string native_name;
    std::u16string locale;
  };
  const std::vector<Row> rows = {
      {"en", u"English", u"en-US"},        {"de", u"Deutsch", u"de-DE"},
      {"pt-pt", u"Português (PT)", u"pt-PT"}, {"pt-br", u"Português (BR)", u"pt-BR"},
      {"es", u"Español", u"es-ES"},        {"ro", u"Română", u"ro-RO"},
      {"ar", u"العربية", u"ar-SA"},        {"fr", u"Français", u"fr-FR"},
      {"ru", u"Русский", u"ru-RU"},
  };
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kLanguageCount));
  for (int i = 0; i < kLanguageCount; ++i) {
    EXPECT_STREQ(GetLanguage(i).code, rows[i].code);
    EXPECT_EQ(std::u16string(GetLanguage(i).native_name), rows[i].native_name) << i;
    EXPECT_EQ(std::u16string(GetLanguage(i).locale), rows[i].locale) << i;
    EXPECT_EQ(LanguageFromCode(rows[i].code), i);
  }
}

TEST_F(CatalogueTest, LanguageFromCodeMatchesWholeCodesInAnyCase) {
  struct Case {
    std::string code;
    int index;
  };
  const std::vector<Case> cases = {
      {"PT-BR", 3}, {"pt-pt", 2}, {"Pt-Pt", 2}, {"DE", 1},  {"ar", 6},
      {"pt", -1},   {"en-us", -1}, {"english", -1}, {"", -1}, {"e", -1},
      {"ptxbr", -1}, {"de ", -1}, {" de", -1}, {std::string("de\0", 3), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageFromCode(c.code), c.index) << c.code;
}

// The placeholders {1}, {2}, {3} of a text, counted, in a fixed order.
std::vector<int> Placeholders(const std::u16string& text) {
  std::vector<int> counts(3, 0);
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    if (text[i] == u'{' && text[i + 2] == u'}' && text[i + 1] >= u'1' && text[i + 1] <= u'3')
      ++counts[text[i + 1] - u'1'];
  }
  return counts;
}

TEST_F(CatalogueTest, EveryCellIsFilledAndKeepsTheEnglishPlaceholders) {
  for (int id = 0; id < kTextCount; ++id) {
    const std::u16string english = In(static_cast<Text>(id), 0);
    for (int lang = 0; lang < kLanguageCount; ++lang) {
      const std::u16string text = In(static_cast<Text>(id), lang);
      EXPECT_FALSE(text.empty()) << "text " << id << " language " << lang;
      EXPECT_EQ(Placeholders(text), Placeholders(english)) << "text " << id << " language " << lang;
      // No stray braces: a typo like "{1" or "{ 1}" would show on screen.
      std::size_t braces = 0;
      for (char16_t c : text) braces += (c == u'{' || c == u'}');
      const std::vector<int> p = Placeholders(text);
      EXPECT_EQ(braces, 2u * static_cast<std::size_t>(p[0] + p[1] + p[2]))
          << "text " << id << " language " << lang;
    }
  }
}

}  // namespace
}  // namespace vyr::patcher
