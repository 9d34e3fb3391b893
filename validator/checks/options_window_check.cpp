// The "Gliders" menu entry and the options window, driven as the user
// drives them: menu selections, pop-up choices and the OK button.
#include <cstring>

#include "validator/checks/check_registry.h"
#include "validator/checks/ui_fixture.h"

namespace validator::checks {

// The stand-in host; the fixtures the checks share with the host's own
// tests are in this namespace.
using namespace standin;

namespace {

using namespace vantorel::slots;  // the slot numbers by name

using vantorel::MakeTag;
using vantorel::Tag;

VANTOREL_CHECK_F(Behaviour, PluginTest, SetUpMenusAddsGlidersToPluginsAndAnswersWithTheEntrysResult,
                 "SetUpMenus adds the menu \"Plugins\" with the entry \"Gliders\", and answers "
                 "AddMenuEntry's result") {
  EXPECT_EQ(host.SetUpMenus(), 1);
  std::vector<HostEvent> calls = host.SlotCalls();
  ASSERT_EQ(SlotNumbers(calls), (std::vector<int>{kAddMenu, kAddMenuEntry})) << Describe(calls);
  EXPECT_EQ(calls[0].args, (std::vector<Arg>{Arg::Integer(0), Arg::OfTag(vantorel::kMenuBarTag),
                                             Arg::OfTag(MakeTag("plug")), Arg::Text("Plugins")}));
  EXPECT_EQ(calls[1].args, (std::vector<Arg>{Arg::Integer(0), Arg::OfTag(vantorel::kMenuBarTag),
                                             Arg::OfTag(MakeTag("plug")),
                                             Arg::OfTag(MakeTag("gldw")), Arg::Text("Gliders")}));
  ASSERT_NE(host.ui().FindMenuEntry(kPluginsMenu, kGlidersEntry), nullptr);
  EXPECT_EQ(host.ui().FindMenu(kPluginsMenu)->name, "Plugins");
  EXPECT_EQ(host.ui().FindMenuEntry(kPluginsMenu, kGlidersEntry)->name, "Gliders");
}

VANTOREL_CHECK_F(Behaviour, UiTest, FirstSelectionOpensOneVisibleWindowWithTheThreeCounts,
                 "the first choice of \"Gliders\" opens the options window, visible, with the "
                 "three counts in its pop-up list") {
  SelectGliders(host);

  std::vector<HostEvent> calls = host.SlotCalls();
  // 377 asks, 0 gives the window object, 374 opens the window; inside it the
  // host asks CreateWindowObject for the view object (the second NewObject).
  ASSERT_EQ(SlotNumbers(calls),
            (std::vector<int>{kWindowExists, kNewObject, kOpenWindow, kNewObject, kSetMenuEntryFlag,
                              kAppendPopupItem, kAppendPopupItem, kAppendPopupItem}))
      << Describe(calls);
  EXPECT_EQ(calls[2].args,
            (std::vector<Arg>{Arg::OfTag(kOptionsWindow), Arg::Text("Vantorel_Options.win"),
                              Arg::Object(1, false)}));
  EXPECT_EQ(calls[4].args.back(), Arg::Integer(1));
  const Tag tags[] = {MakeTag("gld1"), MakeTag("gld2"), MakeTag("gld3")};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(calls[5 + i].args,
              (std::vector<Arg>{Arg::OfTag(kOptionsWindow), Arg::OfTag(kCountPopup),
                                Arg::OfTag(tags[i]), Arg::Text(kThreeCounts[std::size_t(i)])}));
  }

  Window& window = OptionsWindow();
  EXPECT_TRUE(window.visible);
  EXPECT_EQ(window.object->firstWord(), 0u);
  ASSERT_TRUE(window.viewRequested);
  ASSERT_NE(window.viewObject, nullptr);
  EXPECT_EQ(window.viewObject->firstWord(), 0u);
  EXPECT_EQ(OptionsPopupTexts(host), kThreeCounts);
  EXPECT_EQ(GlidersFlag(), 1);
}

VANTOREL_CHECK_F(Behaviour, UiTest,
                 SelectingAgainBeforeOkReshowsTheSameWindowWithTheThreeCountsOnly,
                 "choosing \"Gliders\" again before OK shows the same window again, its pop-up "
                 "list emptied and refilled with the three counts") {
  SelectGliders(host);
  Window* first = &OptionsWindow();
  CloseWindow(host, kOptionsWindow);
  host.ClearEvents();

  SelectGliders(host);
  EXPECT_EQ(SlotNumbers(host.SlotCalls()),
            (std::vector<int>{kWindowExists, kSetMenuEntryFlag, kShowWindow, kClearPopup,
                              kAppendPopupItem, kAppendPopupItem, kAppendPopupItem}))
      << Describe(host.SlotCalls());
  EXPECT_EQ(host.ui().windows().size(), 1u);
  EXPECT_EQ(&OptionsWindow(), first);
  EXPECT_TRUE(first->visible);
  EXPECT_EQ(OptionsPopupTexts(host), kThreeCounts);
  EXPECT_EQ(GlidersFlag(), 1);
}

class OkOnACountTest : public UiTest, public ::testing::WithParamInterface<const char*> {};
std::string CountName(const ::testing::TestParamInfo<const char*>& test) {
  return "Count" + std::string(1, test.param[2]);
}

VANTOREL_CHECK_P(Behaviour, OkOnACountTest, SetsTheCountAndHidesTheWindow,
                 "OK on a count's item reads the chosen text, hides the window, sets the menu flag "
                 "and requests that count") {
  SelectGliders(host);
  ChoosePopupItem(host, GetParam());
  host.ClearEvents();
  PressOk(host);

  std::vector<HostEvent> calls = host.SlotCalls();
  ASSERT_EQ(SlotNumbers(calls), (std::vector<int>{kGetPopupText, kWindowExists, kHideWindow}))
      << Describe(calls);
  EXPECT_EQ(calls[0].args[2], Arg::Text(GetParam())) << "what GetPopupText wrote into the buffer";
  EXPECT_FALSE(OptionsWindow().visible);
  EXPECT_EQ(GlidersFlag(), 1);
  EXPECT_TRUE(GlidersRequested()) << "after OK on \"" << GetParam() << "\"";
}

INSTANTIATE_TEST_SUITE_P(EachCount, OkOnACountTest,
                         ::testing::Values("- 1 glider ", "- 2 gliders", "- 3 gliders"), CountName);

VANTOREL_CHECK_F(Behaviour, UiTest, WhileGlidersAreRequestedTheWindowOffersOnlyNoGliders,
                 "while gliders are requested, \"Gliders\" shows the window with \"-NO gliders\" "
                 "as its one item and leaves the menu flag") {
  ChooseGliderCount(host, 2);
  host.ClearEvents();

  SelectGliders(host);
  EXPECT_EQ(SlotNumbers(host.SlotCalls()),
            (std::vector<int>{kWindowExists, kShowWindow, kClearPopup, kAppendPopupItem}))
      << "the menu flag is left alone:\n"
      << Describe(host.SlotCalls());
  EXPECT_EQ(host.SlotCalls(kAppendPopupItem)[0].args[2], Arg::OfTag(MakeTag("gld0")));
  EXPECT_EQ(OptionsPopupTexts(host), std::vector<std::string>{"-NO gliders"});
  EXPECT_TRUE(OptionsWindow().visible);
}

VANTOREL_CHECK_F(
    Behaviour, UiTest, OkOnNoGlidersClearsTheCountAndTheMenuFlag,
    "OK on \"-NO gliders\" requests no gliders, clears the menu flag and hides the window") {
  ChooseGliderCount(host, 3);
  SelectGliders(host);
  ChoosePopupItem(host, "-NO gliders");
  host.ClearEvents();
  PressOk(host);

  std::vector<HostEvent> calls = host.SlotCalls();
  ASSERT_EQ(SlotNumbers(calls),
            (std::vector<int>{kGetPopupText, kSetMenuEntryFlag, kWindowExists, kHideWindow}))
      << Describe(calls);
  EXPECT_EQ(calls[1].args.back(), Arg::Integer(0));
  EXPECT_EQ(GlidersFlag(), 0);
  EXPECT_FALSE(OptionsWindow().visible);

  SelectGliders(host);
  EXPECT_EQ(OptionsPopupTexts(host), kThreeCounts);
  EXPECT_EQ(GlidersFlag(), 1);
  EXPECT_EQ(host.ui().windows().size(), 1u);
}

// A text that matches none of the four items leaves the count as it was,
// whichever it was, and the window still hides.
struct UnmatchedText {
  const char* name;
  int countBefore;
  const char* text;  // null: no item chosen
};
void PrintTo(const UnmatchedText& c, std::ostream* os) { *os << c.name; }

class UnmatchedTextTest : public UiTest, public ::testing::WithParamInterface<UnmatchedText> {};

VANTOREL_CHECK_P(
    Behaviour, UnmatchedTextTest, LeavesTheCountAndHidesTheWindow,
    "OK on a text that matches no item exactly leaves the count as it was and hides the window") {
  const UnmatchedText& c = GetParam();
  if (c.countBefore != 0) ChooseGliderCount(host, c.countBefore);
  SelectGliders(host);
  if (c.text != nullptr) {
    AddPopupItem(c.text);
    ChoosePopupItem(host, c.text);
  }
  host.ClearEvents();
  PressOk(host);

  EXPECT_EQ(SlotNumbers(host.SlotCalls()),
            (std::vector<int>{kGetPopupText, kWindowExists, kHideWindow}))
      << Describe(host.SlotCalls());
  EXPECT_FALSE(OptionsWindow().visible);
  EXPECT_EQ(GlidersRequested(), c.countBefore != 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, UnmatchedTextTest,
                         ::testing::Values(UnmatchedText{"NoTrailingSpace", 0, "- 1 glider"},
                                           UnmatchedText{"OtherCase", 0, "- 2 Gliders"},
                                           UnmatchedText{"NoItemChosen", 0, nullptr},
                                           UnmatchedText{"NoGlidersOtherCase", 2, "-no gliders"},
                                           UnmatchedText{"NoGlidersWithSpace", 2, "- NO gliders"},
                                           UnmatchedText{"NoItemChosenWithGliders", 1, nullptr},
                                           UnmatchedText{"ACountWhileGliders", 1, "- 1 glider  "}),
                         [](const auto& test) { return std::string(test.param.name); });

VANTOREL_CHECK_F(Behaviour, UiTest, OnlyAnEventOtherThanSelectCountsAsOk,
                 "on the OK button a \"slct\" event is ignored, and any other event counts as OK") {
  SelectGliders(host);
  ChoosePopupItem(host, "- 2 gliders");
  host.ClearEvents();

  host.UiEvent(kOptionsWindow, kOkButton, vantorel::kSelectEventTag, Tag(0));
  EXPECT_TRUE(host.SlotCalls().empty()) << Describe(host.SlotCalls());
  EXPECT_TRUE(OptionsWindow().visible);

  host.UiEvent(kOptionsWindow, kOkButton, Tag(0x12345678), MakeTag("gld9"));
  EXPECT_EQ(SlotNumbers(host.SlotCalls()),
            (std::vector<int>{kGetPopupText, kWindowExists, kHideWindow}))
      << Describe(host.SlotCalls());
  EXPECT_TRUE(GlidersRequested());
}

// Events for other windows, controls and menus are ignored, with no host
// call at all.
struct IgnoredEvent {
  const char* name;
  bool withGliders;
  Tag window, control, event, item;
};
void PrintTo(const IgnoredEvent& c, std::ostream* os) { *os << c.name; }

class IgnoredEventTest : public UiTest, public ::testing::WithParamInterface<IgnoredEvent> {};

VANTOREL_CHECK_P(Behaviour, IgnoredEventTest, MakesNoHostCall,
                 "events of other menus, entries, windows and controls make no host call") {
  const IgnoredEvent& c = GetParam();
  if (c.withGliders) ChooseGliderCount(host, 1);
  host.ClearEvents();
  host.UiEvent(c.window, c.control, c.event, c.item);
  EXPECT_TRUE(host.SlotCalls().empty()) << Describe(host.SlotCalls());
}

constexpr Tag kMBar = vantorel::kMenuBarTag;
constexpr Tag kSlct = vantorel::kSelectEventTag;
constexpr Tag kClck = vantorel::kButtonEventTag;

INSTANTIATE_TEST_SUITE_P(
    Events, IgnoredEventTest,
    ::testing::Values(
        IgnoredEvent{"OtherEntryOfPlugins", false, kMBar, kPluginsMenu, kSlct, MakeTag("gldx")},
        IgnoredEvent{"GlidersTagInAnotherMenu", false, kMBar, MakeTag("file"), kSlct,
                     kGlidersEntry},
        IgnoredEvent{"AnotherMenuWithGliders", true, kMBar, MakeTag("file"), kSlct, kGlidersEntry},
        IgnoredEvent{"OkOfAnotherWindow", true, MakeTag("gldx"), kOkButton, kClck, Tag(0)},
        IgnoredEvent{"AnotherControlOfTheWindow", true, kOptionsWindow, kCountPopup, kClck, Tag(0)},
        IgnoredEvent{"PluginsMenuOtherEvent", false, kMBar, kPluginsMenu, kClck, kGlidersEntry}),
    [](const auto& test) { return std::string(test.param.name); });

VANTOREL_CHECK_F(Behaviour, UiTest, WhileGlidersAreRequestedAnyItemOfPluginsReshowsTheWindow,
                 "while gliders are requested, any item of the \"Plugins\" menu shows the options "
                 "window again") {
  ChooseGliderCount(host, 2);
  for (Tag item : {kGlidersEntry, MakeTag("gldx"), Tag(0)}) {
    if (OptionsWindow().visible) CloseWindow(host, kOptionsWindow);
    host.ClearEvents();
    host.UiEvent(kMBar, kPluginsMenu, kSlct, item);
    EXPECT_EQ(SlotNumbers(host.SlotCalls()),
              (std::vector<int>{kWindowExists, kShowWindow, kClearPopup, kAppendPopupItem}))
        << "item " << TagText(item) << "\n"
        << Describe(host.SlotCalls());
    EXPECT_TRUE(OptionsWindow().visible);
    EXPECT_EQ(OptionsPopupTexts(host), std::vector<std::string>{"-NO gliders"});
  }
}

// CreateWindowObject answers the options window's request alone.
struct WindowObjectRequest {
  const char* name;
  Tag kind, tag;
  bool answered;
};
void PrintTo(const WindowObjectRequest& c, std::ostream* os) { *os << c.name; }

class CreateWindowObjectTest : public PluginTest,
                               public ::testing::WithParamInterface<WindowObjectRequest> {};

VANTOREL_CHECK_P(Behaviour, CreateWindowObjectTest, GivesAZeroedObjectOnlyForTheOptionsWindow,
                 "CreateWindowObject gives an object from slot 0, zeroed past its first word, for "
                 "the options window alone, and leaves the out value otherwise") {
  const WindowObjectRequest& c = GetParam();
  void* const untouched = reinterpret_cast<void*>(0x5EED5EED);
  void* out = untouched;
  host.CreateWindowObject(c.kind, c.tag, &out);
  if (!c.answered) {
    EXPECT_EQ(out, untouched);
    EXPECT_TRUE(host.SlotCalls().empty()) << Describe(host.SlotCalls());
    return;
  }
  ASSERT_EQ(SlotNumbers(host.SlotCalls()), std::vector<int>{kNewObject});
  EXPECT_EQ(host.SlotCalls()[0].args,
            std::vector<Arg>{Arg::Integer(StandInHost::kReferenceNumber)});
  HostObject* object = host.objects().FindByAddress(out);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->firstWord(), 0u);
  for (int i = 1; i < 16; ++i) EXPECT_EQ(object->words[i], 0u) << "word " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, CreateWindowObjectTest,
    ::testing::Values(
        WindowObjectRequest{"OptionsWindow", vantorel::kWindowKindTag, MakeTag("gldw"), true},
        WindowObjectRequest{"ViewKind", vantorel::kViewKindTag, MakeTag("gldw"), false},
        WindowObjectRequest{"OtherKindCase", MakeTag("WIND"), MakeTag("gldw"), false},
        WindowObjectRequest{"OtherTag", vantorel::kWindowKindTag, MakeTag("gldx"), false},
        WindowObjectRequest{"SwappedTags", MakeTag("gldw"), vantorel::kWindowKindTag, false},
        WindowObjectRequest{"NoTags", Tag(0), Tag(0), false}),
    [](const auto& test) { return std::string(test.param.name); });

// NewObject may give no object.

VANTOREL_CHECK_F(Behaviour, PluginTest, CreateWindowObjectStoresNullWhenTheHostGivesNoObject,
                 "CreateWindowObject stores null when slot 0 gives no object") {
  host.objects().FailNextWindowObjects(1);
  void* out = reinterpret_cast<void*>(0x5EED5EED);
  host.CreateWindowObject(vantorel::kWindowKindTag, MakeTag("gldw"), &out);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(SlotNumbers(host.SlotCalls()), std::vector<int>{kNewObject});
}

VANTOREL_CHECK_F(Behaviour, UiTest,
                 WithoutAWindowObjectTheFirstSelectionOpensNothingAndTheNextTriesAgain,
                 "when slot 0 gives no window object, the first choice of \"Gliders\" opens no "
                 "window and the next one opens it") {
  host.objects().FailNextWindowObjects(1);
  SelectGliders(host);
  EXPECT_EQ(SlotNumbers(host.SlotCalls()), (std::vector<int>{kWindowExists, kNewObject}))
      << Describe(host.SlotCalls());
  EXPECT_TRUE(host.ui().windows().empty());
  EXPECT_EQ(GlidersFlag(), 0);

  host.ClearEvents();
  SelectGliders(host);
  EXPECT_EQ(SlotNumbers(host.SlotCalls()),
            (std::vector<int>{kWindowExists, kNewObject, kOpenWindow, kNewObject, kSetMenuEntryFlag,
                              kAppendPopupItem, kAppendPopupItem, kAppendPopupItem}))
      << Describe(host.SlotCalls());
  EXPECT_TRUE(OptionsWindow().visible);
  EXPECT_EQ(OptionsPopupTexts(host), kThreeCounts);
  EXPECT_EQ(GlidersFlag(), 1);
}

}  // namespace
}  // namespace validator::checks
