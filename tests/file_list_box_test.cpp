// The file list: which entries of a folder it shows and in what order, the
// list folder and the current folder, the failures, and its events.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "host/host.h"
#include "support/test_support.h"
#include "widgets/application.h"
#include "widgets/file_list_box.h"

namespace fs = std::filesystem;

namespace {

TEST(FileMask, MatchesWithoutRegardToCase) {
  struct Case {
    const char* name;
    const char* mask;
    bool matches;
  };
  const Case cases[] = {
      {"a.pdf", "*.pdf", true},
      {"B.PDF", "*.pdf", true},
      {"c.Pdf", "*.PDF", true},
      {"report 2001.pdf", "*.pdf", true},
      {"a.pdf.txt", "*.pdf", false},
      {"a.pdfx", "*.pdf", false},
      {"pdf", "*.pdf", false},
      {"apdf", "*.pdf", false},
      {"\xC9T\xC9.PDF", "*.pdf", true},                  // Windows-1252 name
      {"\xC3\xA9t\xC3\xA9.pdf", "\xC9T\xC9.PDF", true},  // UTF-8 name, Windows-1252 mask
      {"notes.txt", "*.pdf;*.txt", true},
      {"notes.txt", "*.pdf; *.TXT ", true},
      {"notes.doc", "*.pdf;*.txt", false},
      {"a1.pdf", "a?.pdf", true},
      {"a12.pdf", "a?.pdf", false},
      {"a.pdf", "*.p?f", true},
      {"ab.pdf", "*b*.PDF", true},
      {"ab.pdf", "*c*.pdf", false},
      {"no extension", "*.*", true},
      {"anything", "*", true},
      {"a.pdf", "", false},
      // Many stars against a long name that almost matches: must stay fast.
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab",
       "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*c", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(filelist::MatchesMask(c.name, c.mask), c.matches) << c.name << " / " << c.mask;
}

std::vector<host::DirEntry> Files(const std::vector<std::string>& names) {
  std::vector<host::DirEntry> entries;
  for (const std::string& name : names) entries.push_back({name, false, false});
  return entries;
}

// The names SelectFiles keeps, in its order.
std::vector<std::string> Selected(const std::vector<host::DirEntry>& entries, const QLocale& locale,
                                  std::string_view mask = "*.pdf") {
  std::vector<std::string> out;
  for (const std::size_t at : filelist::SelectFiles(entries, mask, locale))
    out.push_back(entries.at(at).name);
  return out;
}

// The order is the collation of a chosen locale. English (United States) is
// chosen here, whatever the machine's own locale is (often none at all on a
// build machine): its order is the Unicode default one, which the orders
// below are written for, and its collation data is always present.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

TEST(FileOrder, AlphabeticalAsPeopleReadItNotByCharacterCode) {
  // Accented letters beside their base letter, "_" before the letters,
  // capitals among the small letters.
  EXPECT_EQ(Selected(Files({"b.pdf", "_a.pdf", "\xC3\x89tude.pdf", "Zeta.pdf", "apple.pdf"}),
                     kEnglish),
            (std::vector<std::string>{"_a.pdf", "apple.pdf", "b.pdf", "\xC3\x89tude.pdf",
                                      "Zeta.pdf"}));
  // A Windows-1252 name sorts by the text it shows as, beside its UTF-8 twin.
  EXPECT_EQ(Selected(Files({"f.pdf", "\xC9t\xE9.pdf", "ete.pdf", "d.pdf"}), kEnglish),
            (std::vector<std::string>{"d.pdf", "ete.pdf", "\xC9t\xE9.pdf", "f.pdf"}));
}

TEST(FileOrder, TheDefaultOrderNeedsNoCollationLibrary) {
  // Each row is in order; each name sorts before the next one.
  const std::vector<std::vector<const char*>> rows = {
      {"(x)", "-x", "_x", "0", "9", "a"},             // punctuation, digits, letters
      {"map", "map 2", "map-2", "map2", "mapa"},      // a name before its longer twins
      {"resume", "r\xC3\xA9sum\xC3\xA9", "resumes"},  // accents only between equals
      {"\xC3\x85land", "Bergen", "\xC3\x96st", "Zug"},  // base letters first
      {"alpha", "\xCE\xB1\xCE\xBB\xCF\x86\xCE\xB1"},  // Latin before Greek
  };
  for (const auto& row : rows) {
    for (std::size_t i = 1; i < row.size(); ++i) {
      EXPECT_LT(filelist::SortKey(QString::fromUtf8(row[i - 1]), kEnglish),
                filelist::SortKey(QString::fromUtf8(row[i]), kEnglish))
          << row[i - 1] << " before " << row[i];
    }
  }
  EXPECT_EQ(filelist::SortKey(QStringLiteral("Report.PDF"), kEnglish),
            filelist::SortKey(QStringLiteral("report.pdf"), kEnglish))
      << "letter case never decides";
}

TEST(FileOrder, NamesEqualButForCaseKeepTheirByteOrderWhateverTheFolderOrder) {
  const std::vector<std::string> expected = {"A.PDF", "A.pdf", "a.PDF", "a.pdf", "b.pdf"};
  for (auto entries : {Files({"a.pdf", "b.pdf", "A.PDF", "a.PDF", "A.pdf"}),
                       Files({"A.pdf", "a.PDF", "b.pdf", "a.pdf", "A.PDF"})}) {
    EXPECT_EQ(Selected(entries, kEnglish), expected);
  }
}

TEST(FileOrder, NamesComparedInPlaceSortAsTheirKeysDo) {
  // ASCII names are compared character by character without a key; every
  // pair here must come out as SortKey of the shown text orders it, ties
  // by the stored bytes.
  const std::vector<std::string> names = {
      "a", "A", "a.pdf", "A.PDF", "a.pdf.pdf", "ab", "a b", "a_b", "a-b", "a.b", "a~b", "a{b",
      "a[b", "a1", "a10", "a2", "a01", "1", "10", "_", " x", "~x", "Z", "z", "zz",
      "\xC3\xA9",          // é, UTF-8
      "e\xCC\x81",         // e and a combining acute: collates as é
      "\xE9", "\xC9",      // é, É in Windows-1252
      "e", "E", "ea", "\xC3\xA9" "a", "eb",
      "\xC3\xA6",          // æ
      "\xDF", "ss",        // ß in Windows-1252
      "\xE2\x84\xAA", "k", "K",  // the Kelvin sign decomposes to K
      "\xEF\xBC\xA1",      // fullwidth A
      "\xC2\xB2", "2",     // superscript two: not a digit
      "\xD9\xA3", "3",     // Arabic-Indic three: a digit of value 3
      "\x80", "\xE2\x82\xAC",  // the euro sign, Windows-1252 and UTF-8
      "\xA0x", "\xC3", "\xCC\x81" "a", "\x01", "\x7F",
      // Long names that differ past the first 8 and 16 characters.
      "Bulletin 2001 part 10 of 12.pdf", "bulletin 2001 part 10 of 12.PDF",
      "Bulletin 2001 part 10 of 2.pdf", "Bulletin 2001 part 10 of 12 maps.pdf",
      "Bulletin 2001 part 10 of 12-maps.pdf", "Bulletin 2001 part 10 of 1\xC3\xA9.pdf",
      "Bulletin 2001 part 10 of 12345678901234567890.pdf", "Bulletin 2001 part 10 of 12345678",
      "Bulletin 2001 part 9 of 12.pdf", "Bulletin 2001 part 10 of 9.pdf",
      "Bulletin 2001 part 1 volume 9.pdf", "Bulletin 2001 part 2 volume 1.pdf",
  };
  const auto reference = [](const std::string& a, const std::string& b) {
    const auto key = [](const std::string& name) {
      return filelist::SortKey(QString::fromStdString(host::ToDisplayUtf8(name)), kEnglish);
    };
    const int order = key(a).compare(key(b));
    return order != 0 ? order < 0 : a < b;
  };
  // Alone, and beside a name they share no beginning with, so that what all
  // names begin with is left out of the comparison or not.
  for (const std::string& a : names) {
    for (const std::string& b : names) {
      if (a == b) continue;
      for (std::vector<std::string> expected : {std::vector<std::string>{a, b},
                                                std::vector<std::string>{a, b, "!"}}) {
        const std::vector<host::DirEntry> entries = Files(expected);
        std::sort(expected.begin(), expected.end(), reference);
        EXPECT_EQ(Selected(entries, kEnglish, "*"), expected);
      }
    }
  }
  std::vector<std::string> all = names;
  std::sort(all.begin(), all.end(), reference);
  EXPECT_EQ(Selected(Files(names), kEnglish, "*"), all);
}

TEST(FileOrder, WithoutAChosenLocaleTheOrderIsStillAlphabetical) {
  const QLocale saved;
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(filelist::CollationLocale(), kEnglish);
  QLocale::setDefault(saved);
}

class FileListBoxTest : public ::testing::Test {
 protected:
  // The list follows the default locale; see kEnglish for why this one.
  FileListBoxTest() : app_(disc_.Folder()) {
    QLocale::setDefault(kEnglish);
    list_.SetMask("*.pdf");
    list_.resize(200, 185);
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> out;
    for (int i = 0; i < list_.Count(); ++i) out.push_back(list_.Item(i));
    return out;
  }
  std::string Real(const std::string& relative) const {
    return fs::canonical(disc_.Root() / relative).string();
  }
  // What the view shows: its rows and their texts.
  int Rows() const { return list_.model()->rowCount(); }
  QString Shown(int row) const { return list_.model()->index(row, 0).data().toString(); }
  QRect Rect(int row) const { return list_.visualRect(list_.model()->index(row, 0)); }

  ~FileListBoxTest() override { QLocale::setDefault(savedLocale_); }

  QLocale savedLocale_;
  TempDisc disc_;
  AppHarness app_;  // restores the current folder
  TFileListBox list_;
};

TEST_F(FileListBoxTest, ListsThePlainMatchingFilesSortedWithoutRegardToCase) {
  disc_.AddFile("Pubs/b.PDF");
  disc_.AddFile("Pubs/A.pdf");
  disc_.AddFile("Pubs/notes.txt");
  disc_.AddFile("Pubs/.h.pdf");  // hidden
  disc_.AddFolder("Pubs/d.pdf");
  disc_.AddFile("Pubs/caf\xE9.pdf");  // a Windows-1252 name, not valid UTF-8
  disc_.AddFile("Pubs/C\xC3\xA9line.pdf");
  disc_.AddFile("Pubs/back\\slash.pdf");  // no program path can name it
  fs::create_directory_symlink(disc_.Root() / "Pubs/d.pdf", disc_.Root() / "Pubs/e.pdf");
  fs::create_symlink(disc_.Root() / "Pubs/A.pdf", disc_.Root() / "Pubs/f.pdf");

  // A program path: backslashes, and letter case that differs from the disc's.
  list_.SetDirectory(disc_.Folder() + "PUBS");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"A.pdf", "b.PDF", "caf\xE9.pdf",
                                                 "C\xC3\xA9line.pdf", "f.pdf"}));
  ASSERT_EQ(Rows(), 5);
  EXPECT_EQ(Shown(2), QString::fromUtf8("caf\xC3\xA9.pdf")) << "shown as Windows-1252";
  EXPECT_EQ(Shown(3), QString::fromUtf8("C\xC3\xA9line.pdf"));
  EXPECT_EQ(list_.ItemIndex(), -1);
  EXPECT_EQ(list_.Directory(), Real("Pubs")) << "the name as stored, as the system reports it";
  EXPECT_EQ(host::GetCurrentDir(), Real("Pubs"));
}

TEST_F(FileListBoxTest, ShowsTheAlphabeticalOrderOfTheUsersLocale) {
  for (const char* name : {"b.pdf", "_a.pdf", "\xC3\x89tude.pdf", "Zeta.pdf", "apple.pdf"})
    disc_.AddFile(std::string("Pubs/") + name);
  list_.SetDirectory(disc_.Folder() + "Pubs");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"_a.pdf", "apple.pdf", "b.pdf",
                                                 "\xC3\x89tude.pdf", "Zeta.pdf"}));
  ASSERT_EQ(Rows(), 5);
  EXPECT_EQ(Shown(3), QString::fromUtf8("\xC3\x89tude.pdf"));
}

TEST_F(FileListBoxTest, FillsAnewOnEverySetAlsoForTheSameFolder) {
  disc_.AddFile("Pubs/one.pdf");
  disc_.AddFile("Pubs/two.pdf");
  list_.SetDirectory(disc_.Folder() + "Pubs");
  list_.SetItemIndex(1);
  EXPECT_EQ(list_.ItemIndex(), 1);
  disc_.AddFile("Pubs/Three.pdf");
  list_.SetDirectory(disc_.Folder() + "Pubs");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"one.pdf", "Three.pdf", "two.pdf"}));
  EXPECT_EQ(list_.ItemIndex(), -1);

  list_.Clear();
  EXPECT_EQ(list_.Count(), 0);
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(list_.Directory(), Real("Pubs")) << "clearing keeps the list folder";
}

TEST_F(FileListBoxTest, AFolderThatCannotBeEnteredChangesNothing) {
  disc_.AddFile("Pubs/one.pdf");
  disc_.AddFile("Pubs/notes.txt");
  list_.SetDirectory(disc_.Folder() + "Pubs");
  list_.SetItemIndex(0);
  const char* missing[] = {"Gone", "Gone\\Deeper", "Pubs\\notes.txt"};
  for (const char* relative : missing) {
    SCOPED_TRACE(relative);
    const std::string path = disc_.Folder() + relative;
    try {
      list_.SetDirectory(path);
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Message(), "Cannot open folder " + path);
    }
    EXPECT_EQ(list_.Directory(), Real("Pubs"));
    EXPECT_EQ(host::GetCurrentDir(), Real("Pubs"));
    EXPECT_EQ(Entries(), std::vector<std::string>{"one.pdf"});
    EXPECT_EQ(list_.ItemIndex(), 0);
  }
}

TEST_F(FileListBoxTest, ReadingOutsideTheListIsAListIndexError) {
  disc_.AddFile("Pubs/one.pdf");
  list_.SetDirectory(disc_.Folder() + "Pubs");
  for (int index : {-1, 1, 7}) {
    try {
      list_.Item(index);
      ADD_FAILURE() << index;
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(index) + ")");
    }
  }
  EXPECT_EQ(list_.Item(0), "one.pdf");
}

TEST_F(FileListBoxTest, ADoubleClickIsReportedOnAnEntryAndOnAnEmptyList) {
  disc_.AddFile("Pubs/one.pdf");
  disc_.AddFile("Pubs/two.pdf");
  disc_.AddFolder("Empty");
  list_.show();
  QSignalSpy spy(&list_, SIGNAL(OnDblClick(QObject*)));

  list_.SetDirectory(disc_.Folder() + "Pubs");
  const QPoint onSecond = Rect(1).center();
  EXPECT_EQ(Rect(1).height(), 13);
  QTest::mouseDClick(list_.viewport(), Qt::LeftButton, {}, onSecond);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).value<QObject*>(), &list_);
  EXPECT_EQ(list_.ItemIndex(), 1) << "the entry double-clicked is the one selected";

  list_.SetDirectory(disc_.Folder() + "Empty");
  QTest::mouseDClick(list_.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(spy.count(), 2);
  EXPECT_EQ(list_.ItemIndex(), -1);
}

// Only the left button selects and double-clicks: the right and middle ones
// do nothing on an entry, below the last one or on an empty list.
TEST_F(FileListBoxTest, OnlyTheLeftButtonSelectsAndDoubleClicks) {
  disc_.AddFile("Pubs/one.pdf");
  disc_.AddFile("Pubs/two.pdf");
  list_.show();
  QSignalSpy spy(&list_, SIGNAL(OnDblClick(QObject*)));
  list_.SetDirectory(disc_.Folder() + "Pubs");
  QWidget* viewport = list_.viewport();
  const QPoint onFirst = Rect(0).center();
  const QPoint belowLast = Rect(1).center() + QPoint(0, 60);
  ASSERT_FALSE(list_.indexAt(belowLast).isValid());

  for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    SCOPED_TRACE(button == Qt::RightButton ? "right" : "middle");
    for (const QPoint& at : {onFirst, belowLast}) {
      QTest::mouseClick(viewport, button, {}, at);
      QTest::mouseDClick(viewport, button, {}, at);
      EXPECT_EQ(list_.ItemIndex(), -1);
      EXPECT_EQ(spy.count(), 0);
    }
  }
  list_.SetItemIndex(0);
  QTest::mouseDClick(viewport, Qt::RightButton, {}, Rect(1).center());
  QTest::mouseDClick(viewport, Qt::MiddleButton, {}, belowLast);
  EXPECT_EQ(list_.ItemIndex(), 0) << "nor do they move the selection";
  EXPECT_EQ(spy.count(), 0);

  // The left button's double-click below the last entry selects it first.
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, belowLast);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(list_.ItemIndex(), 1);
}

TEST_F(FileListBoxTest, OnceSelectedTheSelectionCanMoveButNotBeCleared) {
  disc_.AddFile("Pubs/one.pdf");
  disc_.AddFile("Pubs/three.pdf");
  disc_.AddFile("Pubs/two.pdf");
  disc_.AddFolder("Empty");
  list_.show();
  list_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&list_));
  list_.SetDirectory(disc_.Folder() + "Pubs");
  QWidget* viewport = list_.viewport();
  const QPoint onFirst = Rect(0).center();
  const QPoint onLast = Rect(2).center();
  const QPoint belowLast = onLast + QPoint(0, 60);
  ASSERT_FALSE(list_.indexAt(belowLast).isValid());

  QTest::mouseClick(viewport, Qt::LeftButton, {}, onFirst);
  EXPECT_EQ(list_.ItemIndex(), 0);
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, onFirst);
  EXPECT_EQ(list_.ItemIndex(), 0) << "Ctrl+click on the selected entry keeps it";
  QTest::keyClick(&list_, Qt::Key_Space, Qt::ControlModifier);
  EXPECT_EQ(list_.ItemIndex(), 0) << "Ctrl+Space on the selected entry keeps it";
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, onLast);
  EXPECT_EQ(list_.ItemIndex(), 2) << "Ctrl+click on another entry moves the selection";

  QTest::mouseClick(viewport, Qt::LeftButton, {}, onFirst);
  QTest::mouseClick(viewport, Qt::LeftButton, {}, belowLast);
  EXPECT_EQ(list_.ItemIndex(), 2) << "a click below the last entry selects the last entry";
  EXPECT_EQ(list_.Item(list_.ItemIndex()), "two.pdf");

  list_.SetDirectory(disc_.Folder() + "Empty");
  QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(list_.ItemIndex(), -1) << "a click in an empty list selects nothing";
}

}  // namespace
