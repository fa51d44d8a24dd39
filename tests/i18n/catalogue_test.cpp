// The catalogue lookups, the language table and the shape of every translation.
#include "i18n/catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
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
  EXPECT_EQ(std::u16string(GetText(static_cast<Text>(kTextCount))), u"");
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
      {"pt-pt", u"Português (Portugal)", u"pt-PT"}, {"pt-br", u"Português (Brasil)", u"pt-BR"},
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

namespace vyr::patcher {
namespace {

struct PrintedRow {
  Text id;
  std::vector<std::u16string> cells;  // en, de, pt-pt, pt-br, es, ro, ar, fr, ru
};

// Rows whose every column is fixed product text: compared character for character.
const std::vector<PrintedRow>& PrintedRows() {
  static const std::vector<PrintedRow> rows = {
      {Text::ButtonPlay, {u"PLAY", u"SPIELEN", u"JOGAR", u"JOGAR", u"JUGAR", u"JOACĂ", u"العب", u"JOUER", u"ИГРАТЬ"}},
      {Text::ButtonUpdating, {u"UPDATING", u"UPDATE LÄUFT", u"A ATUALIZAR", u"ATUALIZANDO", u"ACTUALIZANDO", u"ACTUALIZARE", u"جارٍ التحديث", u"MISE À JOUR", u"ОБНОВЛЕНИЕ"}},
      {Text::ButtonRetry, {u"RETRY", u"WIEDERHOLEN", u"TENTAR DE NOVO", u"TENTAR DE NOVO", u"REINTENTAR", u"REÎNCEARCĂ", u"إعادة المحاولة", u"RÉESSAYER", u"ПОВТОРИТЬ"}},
      {Text::ButtonStarting, {u"STARTING", u"STARTET", u"A INICIAR", u"INICIANDO", u"INICIANDO", u"PORNIRE", u"جارٍ التشغيل", u"LANCEMENT", u"ЗАПУСК"}},
      {Text::ValueOn, {u"On", u"An", u"Ligado", u"Ligado", u"Activado", u"Pornit", u"تشغيل", u"Activé", u"Вкл."}},
      {Text::ValueOff, {u"Off", u"Aus", u"Desligado", u"Desligado", u"Desactivado", u"Oprit", u"إيقاف", u"Désactivé", u"Выкл."}},
      {Text::AmountOf, {u"{1} of {2}", u"{1} von {2}", u"{1} de {2}", u"{1} de {2}", u"{1} de {2}", u"{1} din {2}", u"{1} من {2}", u"{1} sur {2}", u"{1} из {2}"}},
      {Text::PerSecond, {u"{1}/s", u"{1}/s", u"{1}/s", u"{1}/s", u"{1}/s", u"{1}/s", u"{1}/ث", u"{1}/s", u"{1}/с"}},
      {Text::TimeLeft, {u"{1} left", u"noch {1}", u"faltam {1}", u"faltam {1}", u"quedan {1}", u"mai sunt {1}", u"متبقٍّ {1}", u"encore {1}", u"осталось {1}"}},
      {Text::FileOf, {u"File {1} of {2}", u"Datei {1} von {2}", u"Ficheiro {1} de {2}", u"Arquivo {1} de {2}", u"Archivo {1} de {2}", u"Fișierul {1} din {2}", u"الملف {1} من {2}", u"Fichier {1} sur {2}", u"Файл {1} из {2}"}},
      {Text::Seconds, {u"{1} s", u"{1} s", u"{1} s", u"{1} s", u"{1} s", u"{1} s", u"{1} ث", u"{1} s", u"{1} с"}},
      {Text::Minutes, {u"{1} min", u"{1} Min.", u"{1} min", u"{1} min", u"{1} min", u"{1} min", u"{1} د", u"{1} min", u"{1} мин"}},
      {Text::PatchVersion, {u"Patch {1}", u"Patch {1}", u"Patch {1}", u"Patch {1}", u"Parche {1}", u"Patch {1}", u"التحديث {1}", u"Patch {1}", u"Патч {1}"}},
      {Text::LauncherVersion, {u"Launcher {1}", u"Launcher {1}", u"Launcher {1}", u"Launcher {1}", u"Lanzador {1}", u"Lansator {1}", u"المشغّل {1}", u"Lanceur {1}", u"Лаунчер {1}"}},
      {Text::StatusReady, {u"The game is up to date. Ready to play!", u"Das Spiel ist aktuell. Bereit zum Spielen!", u"O jogo está atualizado. Pronto a jogar!", u"O jogo está atualizado. Pronto para jogar!", u"El juego está actualizado. ¡Listo para jugar!", u"Jocul este actualizat. Gata de joc!", u"اللعبة محدّثة وجاهزة للعب!", u"Le jeu est à jour. Prêt à jouer\u202F!", u"Игра обновлена. Можно играть!"}},
      {Text::ErrorNotSigned, {u"The update is not signed by VYR, so nothing was installed.", u"Das Update ist nicht von VYR signiert, daher wurde nichts installiert.", u"A atualização não está assinada pela VYR, por isso nada foi instalado.", u"A atualização não está assinada pela VYR, por isso nada foi instalado.", u"La actualización no está firmada por VYR, así que no se ha instalado nada.", u"Actualizarea nu este semnată de VYR, așa că nu s-a instalat nimic.", u"التحديث غير موقّع من VYR، لذلك لم يُثبَّت أي شيء.", u"La mise à jour n'est pas signée par VYR\u00A0: rien n'a été installé.", u"Обновление не подписано VYR, поэтому ничего не установлено."}},
  };
  return rows;
}

class PrintedRowsTest : public testing::Test {
 protected:
  void TearDown() override { SetLanguage(0); }
};

TEST_F(PrintedRowsTest, FixedRowsAreStoredExactly) {
  for (const PrintedRow& row : PrintedRows()) {
    ASSERT_EQ(row.cells.size(), static_cast<std::size_t>(kLanguageCount));
    for (int lang = 0; lang < kLanguageCount; ++lang) {
      SetLanguage(lang);
      EXPECT_EQ(std::u16string(GetText(row.id)), row.cells[lang])
          << "text " << static_cast<int>(row.id) << " language " << GetLanguage(lang).code;
    }
  }
}

TEST_F(PrintedRowsTest, TheTwoPortugueseColumnsDiffer) {
  SetLanguage(3);
  EXPECT_EQ(std::u16string(GetText(Text::ButtonUpdating)), u"ATUALIZANDO");
  SetLanguage(2);
  EXPECT_EQ(std::u16string(GetText(Text::ButtonUpdating)), u"A ATUALIZAR");
}

// Cells changed by the reviews of the catalogue against the screens, so none slides back:
// the window-mode row names the mode rather than repeating the options' word, the Spanish
// fullscreen segment is the whole phrase again (its segment wraps), the Arabic VSync takes the
// article like the labels around it, Spanish tells of what has just happened in the
// perfect tense, and the Spanish cannot-write text writes "en" a file.
TEST_F(PrintedRowsTest, ReviewedCellsKeepTheirWording) {
  struct Cell {
    Text id;
    int language;
    std::u16string text;
  } cells[] = {
      {Text::WindowModeLabel, 0, u"Display mode"}, {Text::WindowModeLabel, 1, u"Modus"},
      {Text::WindowModeLabel, 2, u"Modo"},         {Text::WindowModeLabel, 3, u"Modo"},
      {Text::WindowModeLabel, 4, u"Modo"},         {Text::WindowModeLabel, 5, u"Mod"},
      {Text::WindowModeLabel, 6, u"وضع العرض"},    {Text::WindowModeLabel, 7, u"Mode"},
      {Text::WindowModeLabel, 8, u"Режим"},
      {Text::ModeFullscreen, 4, u"Pantalla completa"}, {Text::VSyncLabel, 6, u"المزامنة الرأسية"},
      {Text::ErrorCannotWrite, 4, u"No se puede escribir en {1}. Cierra el juego y vuelve a intentarlo."},
      {Text::ErrorDamaged, 4, u"El archivo {1} ha llegado dañado. Vuelve a intentarlo."},
      {Text::ErrorGameStart, 4, u"No se ha podido iniciar el juego."},
  };
  for (const Cell& c : cells) {
    EXPECT_EQ(std::u16string(GetTextIn(c.id, c.language)), c.text)
        << "text " << static_cast<int>(c.id) << " language " << GetLanguage(c.language).code;
  }
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\u00A0' || c == u'\u202F'; }

// What is wrong with the typography of one cell; empty when nothing is.
std::vector<std::string> TypographyProblems(const std::u16string& text, const std::u16string& english,
                                            std::string_view code) {
  std::vector<std::string> problems;
  const bool french = code == "fr";
  auto at = [](const char* what, std::size_t i) { return std::string(what) + " at " + std::to_string(i); };
  if (text.empty()) return {"empty"};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // Straight apostrophes throughout; no typographic ones beside them.
    if (c == u'\u2019') problems.push_back(at("typographic apostrophe", i));
    if (i > 0 && IsSpace(text[i - 1]) && IsSpace(c)) problems.push_back(at("two spaces", i));
    // A no-break space holds a number to its unit ("{1} MB", "{1} %"); in French also a
    // word to the sign after it. Anywhere else it would only hide a line break.
    if (c == u'\u00A0' || c == u'\u202F') {
      const bool afterNumber = i >= 3 && text.compare(i - 3, 3, u"{1}") == 0;
      const bool beforeFrenchSign = french && i + 1 < text.size() &&
                                    std::u16string_view(u"!?;:%\u00BB").find(text[i + 1]) != std::u16string_view::npos;
      const bool afterFrenchQuote = french && i > 0 && text[i - 1] == u'\u00AB';
      if (!afterNumber && !beforeFrenchSign && !afterFrenchQuote) problems.push_back(at("stray no-break space", i));
      if (c == u'\u202F' && !french) problems.push_back(at("narrow no-break space outside French", i));
    }
    // French: U+202F before ! ? ; and %, U+00A0 before :, so that the sign never starts
    // a line and keeps its gap.
    if (french && std::u16string_view(u"!?;%").find(c) != std::u16string_view::npos &&
        (i == 0 || text[i - 1] != u'\u202F')) {
      problems.push_back(at("French sign without U+202F before it", i));
    }
    if (french && c == u':' && (i == 0 || text[i - 1] != u'\u00A0')) {
      problems.push_back(at("French colon without U+00A0 before it", i));
    }
    // French quotation marks keep a no-break space inside: « texte ».
    if (french && c == u'\u00AB' && (i + 1 == text.size() || !IsSpace(text[i + 1]) || text[i + 1] == u' ')) {
      problems.push_back(at("French opening quote without a no-break space after it", i));
    }
    if (french && c == u'\u00BB' && (i == 0 || !IsSpace(text[i - 1]) || text[i - 1] == u' ')) {
      problems.push_back(at("French closing quote without a no-break space before it", i));
    }
    // Romanian uses the comma-below letters, never the cedilla look-alikes.
    if (code == "ro" && (c == u'ş' || c == u'ţ' || c == u'Ş' || c == u'Ţ')) problems.push_back(at("cedilla", i));
  }
  if (IsSpace(text.front()) || IsSpace(text.back())) problems.push_back("space at an end");
  // The product name is never translated or lower-cased.
  if (english.find(u"VYR") != std::u16string::npos && text.find(u"VYR") == std::u16string::npos) {
    problems.push_back("VYR missing");
  }
  return problems;
}

// Every cell, new texts included as soon as they are added to the table.
TEST(CatalogueTypography, ScriptRulesHoldInEveryCell) {
  for (int id = 0; id < kTextCount; ++id) {
    const std::u16string english = GetTextIn(static_cast<Text>(id), 0);
    for (int lang = 0; lang < kLanguageCount; ++lang) {
      const std::vector<std::string> problems =
          TypographyProblems(GetTextIn(static_cast<Text>(id), lang), english, GetLanguage(lang).code);
      for (const std::string& problem : problems) {
        ADD_FAILURE() << "text " << id << " language " << GetLanguage(lang).code << ": " << problem;
      }
    }
  }
}

// The rules themselves, on cells that break them, so that the check above cannot pass
// by accident.
TEST(CatalogueTypography, TheRulesCatchWhatTheyAreFor) {
  struct Case {
    std::u16string text;
    const char* code;
    bool clean;
  };
  const std::vector<Case> cases = {
      {u"Prêt à jouer\u202F!", "fr", true},
      {u"Prêt à jouer !", "fr", false},            // ordinary space: "!" may start a line
      {u"Prêt à jouer!", "fr", false},
      {u"Prêt à jouer\u00A0!", "fr", false},       // the wide one before "!"
      {u"Espace insuffisant\u00A0: il faut {1}.", "fr", true},
      {u"Espace insuffisant\u202F: il faut {1}.", "fr", false},
      {u"Vraiment\u202F?", "fr", true},
      {u"{1}\u202F%", "fr", true},
      {u"{1}%", "fr", false},
      {u"{1}\u00A0%", "de", true},
      {u"{1}\u202F%", "de", false},                // narrow one outside French
      {u"Ready\u00A0to play", "en", false},        // no-break space that only hides a break
      {u"Ready to play!", "en", true},
      {u"Ready  to play", "en", false},
      {u"Ready to play ", "en", false},
      {u"It\u2019s ready", "en", false},
      {u"Setări ş", "ro", false},
      {u"Utilisez «\u00A0Réparer\u00A0» ici", "fr", true},
      {u"Utilisez « Réparer » ici", "fr", false},    // ordinary spaces: the quote may stand alone
      {u"Utilisez «Réparer» ici", "fr", false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(TypographyProblems(cases[i].text, u"x", cases[i].code).empty(), cases[i].clean) << "case " << i;
  }
  EXPECT_FALSE(TypographyProblems(u"Update", u"VYR update", "de").empty());
}

}  // namespace
}  // namespace vyr::patcher
