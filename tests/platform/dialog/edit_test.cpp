// The EDIT control inside a dialog: editing keys, selection, mouse, scrolling.
// Each case tabs into the field (which selects its text), presses its keys and
// ends with Enter; the dialog procedure reads the field at IDOK.
#include <gtest/gtest.h>

#include <cstdio>

#include "dialog_fixture.h"

namespace dialog_test {
namespace {

// One step of a case: a key, a key with Shift, typed text (as keys), or the
// characters of a host that sends what the keyboard layout made (UTF-8).
struct Step {
  enum Kind { Key, Shifted, Type, HostText } kind;
  uint16_t vk = 0;
  std::string text;
};
Step K(uint16_t vk) { return {Step::Key, vk, ""}; }
Step S(uint16_t vk) { return {Step::Shifted, vk, ""}; }
Step T(std::string text) { return {Step::Type, 0, std::move(text)}; }
Step U(std::string utf8) { return {Step::HostText, 0, std::move(utf8)}; }

struct EditCase {
  const char* name;
  const char* initial;
  std::vector<Step> steps;
  const char* expected;
  int limit = 0;  // EM_LIMITTEXT, 0 for none
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditTest : public DialogTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTest, EditsTheFieldAsExpected) {
  const EditCase& c = GetParam();
  record_.on_init = [&](HWND dialog) {
    SetDlgItemText(dialog, kEditId, c.initial);
    if (c.limit) SendMessage(GetDlgItem(dialog, kEditId), EM_LIMITTEXT, static_cast<WPARAM>(c.limit), 0);
  };
  key(100, VK_TAB);
  key(150, VK_TAB);
  uint64_t t = 200;
  for (const Step& s : c.steps) {
    if (s.kind == Step::Type) {
      t = type(t, s.text);
    } else if (s.kind == Step::HostText) {
      host::Event e;
      e.type = host::EventType::Text;
      std::snprintf(e.text, sizeof e.text, "%s", s.text.c_str());
      host_->schedule(t, e);
      t += 40;
    } else {
      if (s.kind == Step::Shifted) shifted(t, s.vk);
      else key(t, s.vk);
      t += 40;
    }
  }
  key(t + 50, VK_RETURN);
  EXPECT_EQ(run(), IDOK);
  EXPECT_EQ(record_.field_at_end, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EditTest,
    ::testing::Values(
        EditCase{"TypingReplacesTheTabSelection", "3000", {T("250")}, "250"},
        EditCase{"BackspaceKey", "1234", {K(VK_END), K(VK_BACK), K(VK_BACK)}, "12"},
        EditCase{"DeleteAtHome", "1234", {K(VK_HOME), K(VK_DELETE)}, "234"},
        EditCase{"DeleteAtTheEndDoesNothing", "1234", {K(VK_END), K(VK_DELETE)}, "1234"},
        EditCase{"BackspaceAtHomeDoesNothing", "1234", {K(VK_HOME), K(VK_BACK)}, "1234"},
        EditCase{"InsertInTheMiddle", "1234", {K(VK_HOME), K(VK_RIGHT), K(VK_RIGHT), T("x")}, "12x34"},
        EditCase{"LeftCollapsesTheSelectionToItsStart", "abc", {K(VK_LEFT), T("z")}, "zabc"},
        EditCase{"RightCollapsesTheSelectionToItsEnd", "abc", {K(VK_RIGHT), T("z")}, "abcz"},
        EditCase{"ShiftLeftSelectsAndTypingReplaces", "abcdef", {K(VK_END), S(VK_LEFT), S(VK_LEFT), T("9")}, "abcd9"},
        EditCase{"ShiftHomeSelectsToTheStart", "abcdef", {K(VK_END), K(VK_LEFT), S(VK_HOME), T("7")}, "7f"},
        EditCase{"ShiftEndThenDeleteEmptiesTheRest", "abcdef", {K(VK_HOME), K(VK_RIGHT), S(VK_END), K(VK_DELETE)}, "a"},
        EditCase{"SelectAllThenBackspaceEmpties", "1500", {K(VK_BACK)}, ""},
        EditCase{"NoLengthLimit",
                 "",
                 {T("12345678901234567890123456789012345678901234567890")},
                 "12345678901234567890123456789012345678901234567890"},
        // A limit of n holds n characters, typed or replacing the selection, and no more.
        EditCase{"ALimitOfFourHoldsFour", "", {T("12345")}, "1234", 4},
        EditCase{"ALimitCountsWhatTheSelectionGives", "1234", {T("98765")}, "9876", 4},
        EditCase{"ALimitOfOneHoldsOne", "", {T("12")}, "1", 1},
        // A limit below the text's length stops growth only: Backspace still shrinks it.
        EditCase{"ALimitBelowTheTextLetsItShrinkNotGrow", "1500", {K(VK_END), K(VK_BACK), T("9")}, "150", 2},
        // Latin-1's C1 controls (U+0080 to U+009F) type nothing; U+00A0 on is text.
        EditCase{"C1ControlsTypeNothing",
                 "",
                 {U("a\xC2\x80"
                    "b\xC2\x85"),
                  U("\xC2\x9F"
                    "c\xC2\xA0")},
                 "abc\xA0"}),
    [](const ::testing::TestParamInfo<EditCase>& param_info) { return param_info.param.name; });

// x of the caret against the field's client width, sampled after every key.
TEST_F(DialogTest, LongTextScrollsAndTheCaretStaysInsideTheField) {
  std::vector<std::pair<int, int>> samples;  // caret x, field width
  auto sample = [&] {
    user::CaretState c = user::caret_state();
    RECT r{};
    GetClientRect(item(kEditId), &r);
    samples.push_back({c.owner == item(kEditId) ? c.x : -1000, r.right});
  };
  key(100, VK_TAB);
  key(150, VK_TAB);
  uint64_t t = 200;
  const std::string text = "1234567890123456789012345678901234567890";
  for (char ch : text) {
    t = type(t, std::string(1, ch));
    at(t, sample);
  }
  int caret_after_home = -1000;
  key(t + 20, VK_HOME);
  at(t + 60, [&] { caret_after_home = user::caret_state().x; });
  key(t + 100, VK_END);
  at(t + 140, sample);
  key(t + 200, VK_RETURN);
  EXPECT_EQ(run(), IDOK);
  EXPECT_EQ(record_.field_at_end, text);
  ASSERT_EQ(samples.size(), text.size() + 1);
  for (auto [x, width] : samples) {
    EXPECT_GE(x, 0);
    EXPECT_LT(x, width);
  }
  // The text is far wider than the field, so the caret ends near its right side...
  EXPECT_GT(samples.back().first, samples.back().second / 2);
  // ...and Home brings the start of the text back to the left edge.
  EXPECT_GE(caret_after_home, 0);
  EXPECT_LE(caret_after_home, 4);
}

TEST_F(DialogTest, MouseSelectsAndPlacesTheCaret) {
  record_.on_init = [](HWND dialog) { SetDlgItemText(dialog, kEditId, "abcd"); };
  // A click left of the text puts the caret at its start; a drag from there
  // past the end selects everything, which typing replaces.
  at(100, [&] {
    RECT r{};
    GetWindowRect(item(kEditId), &r);
    int y = (r.top + r.bottom) / 2;
    click(105, r.left + 2, y);
    at(150, [&] {
      RECT r2{};
      GetWindowRect(item(kEditId), &r2);
      int y2 = (r2.top + r2.bottom) / 2;
      type(155, "x");
      mouse(200, host::EventType::ButtonDown, r2.left + 2, y2);
      mouse(210, host::EventType::MouseMove, r2.left + 20, y2);
      mouse(220, host::EventType::MouseMove, r2.right + 40, y2);
      mouse(230, host::EventType::ButtonUp, r2.right + 40, y2);
      type(260, "q");
      key(320, VK_RETURN);
    });
  });
  std::string after_click;
  at(190, [&] {
    char text[32] = {};
    GetDlgItemText(record_.dialog, kEditId, text, sizeof text);
    after_click = text;
  });
  EXPECT_EQ(run(), IDOK);
  EXPECT_EQ(after_click, "xabcd");
  EXPECT_EQ(record_.field_at_end, "q");
}

TEST_F(DialogTest, TheEditFieldNotifiesChanges) {
  int changes = 0;
  record_.on_init = [](HWND) {};
  // Count EN_CHANGE through the recording procedure's sibling: a second procedure.
  static int* counter = nullptr;
  counter = &changes;
  auto proc = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
    if (message == WM_COMMAND && wParam == kEditId && HIWORD(lParam) == EN_CHANGE) ++*counter;
    return recording_proc(dialog, message, wParam, lParam);
  };
  key(100, VK_TAB);
  key(150, VK_TAB);
  type(200, "12");
  key(300, VK_BACK);
  key(400, VK_RETURN);
  EXPECT_EQ(run(kTestDialog, proc), IDOK);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(record_.field_at_end, "1");
}

}  // namespace
}  // namespace dialog_test
