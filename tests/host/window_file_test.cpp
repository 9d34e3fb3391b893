// Window files: the format the host builds windows from, the errors that
// name the file and line, and the guard that keeps every pop-up text within
// the 31 characters a plug-in's buffer holds.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/world/window_file.h"
#include "tests/test_paths.h"
#include "validator/checks/ui_fixture.h"

namespace standin::testing {

// The fixtures the host's tests share with the validator's checks.
using namespace validator::checks;
namespace {

using vantorel::MakeTag;
using vantorel::Tag;

const std::string kLongest(vantorel::kMaxPopupTextLength, 'x');
const std::string kTooLong(vantorel::kMaxPopupTextLength + 1, 'x');

TEST(WindowFile, TheShippedOptionsWindowHasItsPopupAndOkButton) {
  WindowDescription window = ReadWindowFile(SourcePath("data/Vantorel_Options.win"));
  ASSERT_EQ(window.controls.size(), 2u);
  EXPECT_EQ(window.controls[0].kind, WindowControl::Kind::kPopup);
  EXPECT_EQ(window.controls[0].tag, MakeTag("npop"));
  EXPECT_TRUE(window.controls[0].items.empty()) << "the plug-in fills the pop-up itself";
  EXPECT_EQ(window.controls[1].kind, WindowControl::Kind::kButton);
  EXPECT_EQ(window.controls[1].tag, MakeTag("okbt"));
}

TEST(WindowFile, ReadsEveryStatementWithCommentsBlanksAndCrLf) {
  WindowDescription window = ParseWindowFile(
      "# a comment\r\n"
      "\r\n"
      "window \"Test window\"\r\n"
      "  popup\tlist \"A list\"  \r\n"
      "item ite1 \"\"\r\n"
      "item ite2 \"" +
          kLongest +
          "\"\r\n"
          "   # indented comment\r\n"
          "button go!! \"Go\"\r\n",
      "test.win");
  EXPECT_EQ(window.caption, "Test window");
  ASSERT_EQ(window.controls.size(), 2u);
  EXPECT_EQ(window.controls[0].caption, "A list");
  EXPECT_EQ(window.controls[0].items,
            (std::vector<PopupItem>{{MakeTag("ite1"), ""}, {MakeTag("ite2"), kLongest}}));
  EXPECT_EQ(window.controls[1].tag, MakeTag("go!!"));
  EXPECT_EQ(window.controls[1].line, 8);
}

struct BadFile {
  const char* name;
  std::string text;
  int line;
  int column;                // of the word at fault; 0 with line 0
  const char* message;       // a part of the error's first line
  std::size_t mistakes = 1;  // how many the error lists
};
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class BadWindowFileTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadWindowFileTest, IsAnErrorNamingTheFileAndLine) {
  const BadFile& c = GetParam();
  try {
    ParseWindowFile(c.text, "dir/bad.win");
    FAIL() << "parsed";
  } catch (const WindowFileError& error) {
    EXPECT_EQ(error.file(), "dir/bad.win");
    EXPECT_EQ(error.line(), c.line) << error.what();
    std::string where =
        c.line > 0 ? "dir/bad.win:" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": "
                   : "dir/bad.win: ";
    EXPECT_EQ(std::string(error.what()).rfind(where, 0), 0u) << error.what();
    std::string first = std::string(error.what()).substr(0, std::string(error.what()).find('\n'));
    EXPECT_NE(first.find(c.message), std::string::npos) << error.what();
    EXPECT_EQ(error.mistakes().size(), c.mistakes) << error.what();
  }
}

const std::string kHead = "window \"W\"\npopup npop \"P\"\n";

INSTANTIATE_TEST_SUITE_P(
    Errors, BadWindowFileTest,
    ::testing::Values(
        BadFile{"UnknownControl", kHead + "slider sldr \"S\"\n", 3, 1,
                "unknown control \"slider\""},
        BadFile{"CaptionWithoutQuotes", kHead + "button okbt OK\n", 3, 13, "in double quotes"},
        BadFile{"UnclosedCaption", "window \"W\n", 1, 8, "no closing double quote"},
        BadFile{"TextAfterCaption", kHead + "button okbt \"OK\" now\n", 3, 18, "unexpected text"},
        BadFile{"ShortTag", "window \"W\"\n\npopup pop \"P\"\n", 3, 7, "not four characters"},
        BadFile{"MissingTag", kHead + "button \"OK\"\n", 3, 8, "expected a control tag"},
        BadFile{"DuplicateTag", kHead + "button npop \"OK\"\n", 3, 8, "taken by line 2"},
        BadFile{"ControlBeforeWindow", "# c\npopup npop \"P\"\n", 2, 1, "before the window", 2},
        BadFile{"SecondWindow", kHead + "window \"X\"\n", 3, 1, "a second window"},
        BadFile{"ItemAfterAButton", kHead + "button okbt \"OK\"\nitem gld1 \"a\"\n", 4, 1,
                "does not follow a popup"},
        BadFile{"ItemTooLong", kHead + "item gld1 \"" + kTooLong + "\"\n", 3, 11,
                "is 32 characters; a pop-up item holds at most 31"},
        BadFile{"TabInATag", kHead + "button ok\tb \"OK\"\n", 3, 8, "not four characters"},
        BadFile{"BellInACaption", kHead + "button okbt \"O\aK\"\n", 3, 15,
                "a control character U+0007 (BEL)"},
        BadFile{"DelInAComment", "window \"W\"\n# \x7f\n", 2, 3,
                "a control character U+007F (DEL)"},
        BadFile{"C1ControlInACaption", "window \"W\xC2\x85\"\n", 1, 10,
                "a control character U+0085"},
        BadFile{"ColumnsCountCharactersNotBytes",
                "window \"W\"\npopup npop \"\xC3\xA9t\xC3\xA9\" x\n", 2, 18,
                "unexpected text after the statement: \"x\""},
        // A broken window or popup line is reported alone, not again through the
        // lines that follow it.
        BadFile{"BrokenWindowLine", "window W\npopup npop \"P\"\n", 1, 8, "in double quotes"},
        BadFile{"ItemsAfterABrokenPopup", "window \"W\"\npopup np \"P\"\nitem gld1 \"a\"\n", 2, 7,
                "not four characters"},
        BadFile{"NoWindow", "# nothing but a comment\n\n", 0, 0, "describes no window"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(WindowFile, AMissingFileIsAnErrorNamingIt) {
  try {
    ReadWindowFile("/nonexistent/folder/Missing.win");
    FAIL() << "read a file that does not exist";
  } catch (const WindowFileError& error) {
    EXPECT_EQ(error.line(), 0);
    EXPECT_EQ(std::string(error.what()).rfind("/nonexistent/folder/Missing.win: ", 0), 0u)
        << error.what();
  }
}

// The options window opened from a window folder of the test's own.
class WindowFolderTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // A parameterised test's name holds a slash: one folder, not two.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    folder = TempPath("windows_" + name);
    std::filesystem::create_directories(folder);
    host.ui().SetWindowFolder(folder);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    UiTest::TearDown();
  }
  std::string WriteOptionsFile(const std::string& text) {
    std::string path = folder + "/Vantorel_Options.win";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string folder;
};

TEST_F(WindowFolderTest, ItemsTheFileSuppliesComeBeforeTheCountsAndMatchNothing) {
  WriteOptionsFile(kHead + "item gldx \"- 1 glider\"\nbutton okbt \"OK\"\n");
  SelectGliders(host);
  std::vector<std::string> texts = {"- 1 glider"};
  texts.insert(texts.end(), kThreeCounts.begin(), kThreeCounts.end());
  EXPECT_EQ(OptionsPopupTexts(host), texts);

  ChoosePopupItem(host, "- 1 glider");
  PressOk(host);
  EXPECT_FALSE(OptionsWindow().visible);
  EXPECT_FALSE(GlidersRequested());
}

// A window file error while the plug-in opens the window is a violation of
// OpenWindow that names the file and line; the window does not exist, so the
// plug-in's items that follow have nowhere to go.
struct OpenError {
  const char* name;
  const char* text;  // null: no file
  std::string where;
};
void PrintTo(const OpenError& c, std::ostream* os) { *os << c.name; }

class WindowFileOpenErrorTest : public WindowFolderTest,
                                public ::testing::WithParamInterface<OpenError> {};

TEST_P(WindowFileOpenErrorTest, IsASlot374ViolationAndNoWindow) {
  const OpenError& c = GetParam();
  if (c.text != nullptr) WriteOptionsFile(c.text);
  SelectGliders(host);

  EXPECT_TRUE(host.ui().windows().empty());
  ASSERT_EQ(host.violations().size(), 4u);
  std::string expected = "slot 374: " + folder + "/Vantorel_Options.win" + c.where;
  EXPECT_EQ(host.violations()[0].Sentence().rfind(expected, 0), 0u)
      << host.violations()[0].Sentence();
  // The host keeps why, for an action that fails later for want of the window.
  EXPECT_EQ(host.ui().UnopenedWindowsText(),
            host.violations()[0].text + "; the plug-in's window 'gldw' was not opened\n");
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(host.violations()[i].Sentence(), "slot 395: there is no window 'gldw'");
  }
  expectedViolations = 4;
}

INSTANTIATE_TEST_SUITE_P(
    Errors, WindowFileOpenErrorTest,
    ::testing::Values(OpenError{"Missing", nullptr, ": cannot read the window file: no such file"},
                      OpenError{"MalformedLine", "window \"W\"\npopup npop\n", ":2:11: "},
                      OpenError{"UnknownControl", "window \"W\"\nlist npop \"L\"\n",
                                ":2:1: unknown control \"list\""},
                      OpenError{
                          "SeveralMistakes", "window \"W\"\nlist npop \"L\"\nlist okbt\n",
                          ":2:1: unknown control \"list\" (known: popup, item, button) (and 1 "
                          "more mistake)"}),
    [](const auto& test) { return std::string(test.param.name); });

// The host's pop-up guard on AppendPopupItem, and what GetPopupText writes.

TEST_F(UiTest, APopupTextLongerThan31IsRefusedNotCut) {
  SelectGliders(host);
  host.AppendPopupItem(kOptionsWindow, kCountPopup, MakeTag("long"), kTooLong.c_str());
  ASSERT_EQ(host.violations().size(), 1u);
  EXPECT_EQ(host.violations()[0].Sentence(),
            "slot 395: the text \"" + kTooLong +
                "\" of item 'long' is 32 characters; a pop-up item holds "
                "at most 31");
  EXPECT_EQ(OptionsPopupTexts(host), kThreeCounts);
  expectedViolations = 1;
}

TEST_F(UiTest, Slot400WritesTheLongestTextWithItsTerminatorAndNoFurther) {
  SelectGliders(host);
  host.AppendPopupItem(kOptionsWindow, kCountPopup, MakeTag("long"), kLongest.c_str());
  ChoosePopupItem(host, kLongest);

  char buffer[vantorel::kMaxPopupTextLength + 1 + 8];
  std::memset(buffer, '#', sizeof buffer);
  host.GetPopupText(kOptionsWindow, kCountPopup, buffer);
  EXPECT_EQ(std::string(buffer), kLongest);
  for (std::size_t i = vantorel::kMaxPopupTextLength + 1; i < sizeof buffer; ++i) {
    EXPECT_EQ(buffer[i], '#') << "written past the terminator at " << i;
  }
}

// The host flags calls that break its rules, one violation each.
struct Misuse {
  const char* name;
  void (*act)(StandInHost&);
  Violation violation;  // the one it causes, a part of its text
};
void PrintTo(const Misuse& c, std::ostream* os) { *os << c.name; }

class HostUiChecksTest : public UiTest, public ::testing::WithParamInterface<Misuse> {};

TEST_P(HostUiChecksTest, FlagsTheMisuse) {
  SelectGliders(host);
  host.ClearEvents();
  GetParam().act(host);
  ASSERT_EQ(host.violations().size(), 1u);
  EXPECT_TRUE(IsViolation(host.violations()[0], GetParam().violation));
  expectedViolations = 1;
}

INSTANTIATE_TEST_SUITE_P(
    Misuses, HostUiChecksTest,
    ::testing::Values(
        Misuse{"SecondWindowUnderATag",
               [](StandInHost& h) {
                 void* object = h.NewObject(StandInHost::kReferenceNumber);
                 *static_cast<std::uint32_t*>(object) = 0;
                 h.OpenWindow(kOptionsWindow, "Vantorel_Options.win", object);
               },
               Violation::InSlot(374, "a window 'gldw' exists already")},
        Misuse{
            "WindowObjectNotZeroed",
            [](StandInHost& h) {
              h.OpenWindow(MakeTag("win2"), "Vantorel_Options.win",
                           h.NewObject(StandInHost::kReferenceNumber));
            },
            Violation::InSlot(374, "window 'win2' was given an object whose first word is not 0")},
        Misuse{"WindowObjectUsedTwice",
               [](StandInHost& h) {
                 h.OpenWindow(MakeTag("win2"), "Vantorel_Options.win",
                              h.ui().FindWindow(kOptionsWindow)->object->address());
               },
               Violation::InSlot(374,
                                 "window 'win2' was given an object that already backs a window")},
        Misuse{
            "ForeignWindowObject",
            [](StandInHost& h) {
              static std::uint32_t words[4] = {};
              h.OpenWindow(MakeTag("win2"), "Vantorel_Options.win", words);
            },
            Violation::InSlot(374, "window 'win2' was given an object that is not one the host")},
        Misuse{"ShowUnknownWindow", [](StandInHost& h) { h.ShowWindow(MakeTag("gldx")); },
               Violation::InSlot(520, "there is no window 'gldx'")},
        Misuse{"ItemIntoAButton",
               [](StandInHost& h) {
                 h.AppendPopupItem(kOptionsWindow, kOkButton, MakeTag("gld1"), "a");
               },
               Violation::InSlot(395, "window 'gldw' has no pop-up list 'okbt'")},
        Misuse{"FlagOfUnknownEntry",
               [](StandInHost& h) {
                 h.SetMenuEntryFlag(0, vantorel::kMenuBarTag, kPluginsMenu, MakeTag("gldx"), 1);
               },
               Violation::InSlot(393, "no entry 'gldx'")},
        Misuse{"FlagNeither0Nor1",
               [](StandInHost& h) {
                 h.SetMenuEntryFlag(0, vantorel::kMenuBarTag, kPluginsMenu, kGlidersEntry, 2);
               },
               Violation::InSlot(393, "flag 2 is neither 0 nor 1")},
        Misuse{"SecondPluginsMenu",
               [](StandInHost& h) { h.AddMenu(0, vantorel::kMenuBarTag, kPluginsMenu, "P"); },
               Violation::InSlot(388, "the menu bar has a menu 'plug' already")},
        Misuse{"SecondGlidersEntry",
               [](StandInHost& h) {
                 h.AddMenuEntry(0, vantorel::kMenuBarTag, kPluginsMenu, kGlidersEntry, "G");
               },
               Violation::InSlot(389, "the menu 'plug' has an entry 'gldw' already")},
        Misuse{"RegisterOverABinding",
               [](StandInHost& h) { h.RegisterKeyCommand(kAttachCommand, "Again", 3, 3); },
               Violation::InSlot(360, "'atch' already has the binding (14, 0)")},
        Misuse{"AcknowledgeUnknownCommand",
               [](StandInHost& h) { h.AcknowledgeKeyCommand(MakeTag("jump")); },
               Violation::InSlot(373, "'jump' is not a key command")}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace standin::testing
