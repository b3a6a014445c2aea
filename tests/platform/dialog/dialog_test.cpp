// The dialog manager through the real DialogBox on the headless host: focus,
// the keyboard interface, mouse clicks, the close button, geometry, numbers.
#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include <cstdlib>

#include "gdi/counts.h"
#include "user_private.h"
#include "virtual_deadline.h"

namespace dialog_test {
namespace {

// DialogBox does not return until the dialog ends, so the whole script is queued before run(). A
// result still at -1 would mean that the action at 100 ms never ran.
TEST_F(DialogTest, FocusStartsOnTheFirstTabStop) {
  int focus_at_start = -1;
  at(100, [&] { focus_at_start = focused_id(); });
  key(200, VK_ESCAPE);
  EXPECT_EQ(run(), IDCANCEL);
  EXPECT_EQ(focus_at_start, IDOK);
}

TEST_F(DialogTest, InitDialogReturningFalseLeavesTheFocusToTheProcedure) {
  record_.init_result = FALSE;
  // recording_proc calls on_init first and then returns init_result; FALSE tells the dialog
  // manager that the procedure has placed the focus itself.
  record_.on_init = [](HWND dialog) { SetFocus(GetDlgItem(dialog, kEditId)); };
  int focus_at_start = -1;
  at(100, [&] { focus_at_start = focused_id(); });
  key(200, VK_ESCAPE);
  run();
  EXPECT_EQ(focus_at_start, kEditId);
}

TEST_F(DialogTest, TabAndShiftTabVisitTheVisibleEnabledTabStopsInTemplateOrder) {
  std::vector<int> seen;
  uint64_t t = 100;
  // From OK, four Tabs give Cancel, the edit field, OK again by wrapping round, and Cancel. Three
  // Shift+Tabs then go back over OK, wrap to the edit field and reach Cancel. Each look comes 30
  // ms after its key, when the keys are up again and 20 ms before the next step.
  for (int i = 0; i < 4; ++i, t += 50) {
    key(t, VK_TAB);
    at(t + 30, [&] { seen.push_back(focused_id()); });
  }
  for (int i = 0; i < 3; ++i, t += 50) {
    shifted(t, VK_TAB);
    at(t + 30, [&] { seen.push_back(focused_id()); });
  }
  key(t, VK_ESCAPE);
  run();
  // The disabled, the hidden and the non-tab-stop buttons are never visited.
  EXPECT_EQ(seen, (std::vector<int>{IDCANCEL, kEditId, IDOK, IDCANCEL, IDOK, kEditId, IDCANCEL}));
}

// One keyboard script with its outcome: result is both what DialogBox must return and the one
// command the procedure must have seen.
struct KeyCase {
  const char* name;
  std::vector<uint16_t> tabs_then;  // keys pressed one after another; VK_TAB moves the focus first
  int16_t result;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyboardTest : public DialogTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyboardTest, EndsWithTheExpectedCommand) {
  uint64_t t = 100;
  // key() releases after 5 ms, so at 50 ms apart the presses do not overlap: in
  // EscapeInTheEditField the Tabs fall at 100 and 150 and Escape at 200.
  for (uint16_t vk : GetParam().tabs_then) {
    key(t, vk);
    t += 50;
  }
  EXPECT_EQ(run(), GetParam().result);
  // Fatal, because back() on an empty vector is undefined.
  ASSERT_FALSE(record_.commands.empty());
  EXPECT_EQ(record_.commands.back(), GetParam().result);
  EXPECT_EQ(record_.commands.size(), 1u) << "one command, from one key";
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, KeyboardTest,
                         ::testing::Values(KeyCase{"EnterOnOk", {VK_RETURN}, IDOK},
                                           KeyCase{"EnterInTheEditField", {VK_TAB, VK_TAB, VK_RETURN}, IDOK},
                                           KeyCase{"EnterOnFocusedCancel", {VK_TAB, VK_RETURN}, IDCANCEL},
                                           KeyCase{"Escape", {VK_ESCAPE}, IDCANCEL},
                                           KeyCase{"EscapeInTheEditField", {VK_TAB, VK_TAB, VK_ESCAPE}, IDCANCEL},
                                           KeyCase{"SpaceOnOk", {VK_SPACE}, IDOK},
                                           KeyCase{"SpaceOnCancel", {VK_TAB, VK_SPACE}, IDCANCEL},
                                           KeyCase{"ArrowFromOkToCancelThenSpace", {VK_RIGHT, VK_SPACE}, IDCANCEL}),
                         [](const ::testing::TestParamInfo<KeyCase>& param_info) { return param_info.param.name; });

TEST_F(DialogTest, TheCloseButtonGivesCancel) {
  // The event has to name the dialog's host window, which exists only once DialogBox has made it.
  // So it is built in an action at 100 ms and queued for 110.
  at(100, [&] {
    host::Event e;
    e.type = host::EventType::CloseRequested;
    user::Window* w = user::window(record_.dialog);
    e.window = w ? w->host_window : 0;
    host_->schedule(110, e);
  });
  EXPECT_EQ(run(), IDCANCEL);
  EXPECT_EQ(record_.commands, std::vector<int>{IDCANCEL});
}

TEST_F(DialogTest, MouseClicksOnButtons) {
  click_item(100, IDCANCEL);
  EXPECT_EQ(run(), IDCANCEL);

  // Assigned in place, because current_record() keeps pointing at record_; this drops the first
  // dialog's handle and commands.
  record_ = Record{};
  // The host's clock runs on from the first dialog, so the second script counts from the present
  // time.
  click_item(host_->elapsed_ms() + 100, IDOK);
  EXPECT_EQ(run(), IDOK);
}

TEST_F(DialogTest, APressReleasedOutsideTheButtonIsNoClick) {
  bool sunk_while_held = false;
  // The button's place is known only while the dialog is up, so the rest of the mouse script is
  // queued from inside this action.
  at(100, [&] {
    RECT r{};
    GetWindowRect(item(IDOK), &r);
    int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    mouse(105, host::EventType::MouseMove, x, y);
    mouse(110, host::EventType::ButtonDown, x, y);
    // Bit 4 of BM_GETSTATE is the pushed state. It is read at 130 ms, after the press at 110 and
    // before the pointer leaves the button at 140.
    at(130, [&] { sunk_while_held = SendMessage(item(IDOK), BM_GETSTATE, 0, 0) & 4; });
    mouse(140, host::EventType::MouseMove, x, r.bottom + 30);
    mouse(150, host::EventType::ButtonUp, x, r.bottom + 30);
  });
  // Escape is what ends the dialog. Had the release at 150 ms counted as a click, IDOK would have
  // come first and run() would have returned that.
  key(300, VK_ESCAPE);
  EXPECT_EQ(run(), IDCANCEL);
  EXPECT_TRUE(sunk_while_held);
  EXPECT_EQ(record_.commands, std::vector<int>{IDCANCEL});
}

TEST_F(DialogTest, TheFocusedPushButtonLooksDefault) {
  // The low four bits of a button's style hold its kind: 0 is BS_PUSHBUTTON, 1 is
  // BS_DEFPUSHBUTTON.
  auto kind = [&](int id) { return GetWindowLong(item(id), GWL_STYLE) & 0x0F; };
  std::vector<std::pair<long, long>> looks;  // (OK, Cancel) after each Tab
  // The three Tabs move the focus to Cancel, to the edit field and back to OK, and the styles are
  // read 30 ms after each.
  for (uint64_t t : {100, 150, 200}) {
    key(t, VK_TAB);
    at(t + 30, [&] { looks.push_back({kind(IDOK), kind(IDCANCEL)}); });
  }
  key(300, VK_ESCAPE);
  run();
  // Cancel focused: it takes the thick frame; the edit field focused: OK has it again.
  const std::vector<std::pair<long, long>> expected = {
      {BS_PUSHBUTTON, BS_DEFPUSHBUTTON}, {BS_DEFPUSHBUTTON, BS_PUSHBUTTON}, {BS_DEFPUSHBUTTON, BS_PUSHBUTTON}};
  EXPECT_EQ(looks, expected);
}

// The focus rectangle is GDI's DrawFocusRect: every other pixel of its frame
// inverted, on the checkerboard of the button's own DC, so its dots do not
// depend on where the text puts the rectangle. OK and Cancel hold texts of
// different widths, so their rectangles start on both parities.
TEST_F(DialogTest, FocusDotsFollowTheButtonsCheckerboard) {
  const uint32_t dot = 0x3F3F3F;  // the button face, inverted
  struct Seen {
    int dots = 0, off_grid = 0;
  };
  std::vector<Seen> seen;
  // Scans one button on the screen for inverted face pixels. Parity is taken from the button's own
  // corner: a dot at offset (3, 5) sums to 8 and is on the grid, one at (3, 4) sums to 7 and is
  // counted as off it.
  auto look = [&](int id) {
    RECT r{};
    GetWindowRect(item(id), &r);
    Seen s;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (host_->pixel(x, y) == dot) {
          ++s.dots;
          s.off_grid += ((x - r.left) + (y - r.top)) % 2 != 0;
        }
    seen.push_back(s);
  };
  // Each button is looked at while it has the focus: OK from the start, Cancel after the Tab at
  // 150 ms.
  at(100, [&] { look(IDOK); });
  key(150, VK_TAB);
  at(200, [&] { look(IDCANCEL); });
  key(300, VK_ESCAPE);
  run();
  ASSERT_EQ(seen.size(), 2u);
  for (const Seen& s : seen) {
    // Without a minimum, a button with no focus rectangle at all would pass the grid check below.
    EXPECT_GT(s.dots, 20);
    EXPECT_EQ(s.off_grid, 0);
  }
}

TEST_F(DialogTest, PlacesWindowAndControlsInDialogUnits) {
  // These start in dialog units taken from the test template: OK is at 102, 78 and measures 67 by
  // 16, so its right edge is 169 and its bottom 94; size is the 189 by 100 client area and place
  // the dialog's position.
  RECT client{}, ok{}, mapped{102, 78, 169, 94}, size{0, 0, 189, 100}, place{34, 32, 0, 0};
  POINT origin{0, 0};
  std::string caption;
  // The conversion needs a live dialog, since the units depend on its font. The expected pixels
  // therefore come from MapDialogRect and not from fixed numbers.
  record_.on_init = [&](HWND dialog) {
    MapDialogRect(dialog, &mapped);
    MapDialogRect(dialog, &size);
    MapDialogRect(dialog, &place);
  };
  at(100, [&] {
    GetClientRect(record_.dialog, &client);
    // Turns the client area's corner (0, 0) into its place on the screen, from which the controls
    // are measured below.
    ClientToScreen(record_.dialog, &origin);
    GetWindowRect(item(IDOK), &ok);
    char text[32] = {};
    GetWindowText(record_.dialog, text, sizeof text);
    caption = text;
  });
  key(200, VK_ESCAPE);
  run();
  EXPECT_EQ(caption, "Test");
  // No owner: the client area's corner is the template's position from the screen's corner.
  EXPECT_EQ(client.right, size.right);
  EXPECT_EQ(client.bottom, size.bottom);
  EXPECT_EQ(origin.x, place.left);
  EXPECT_EQ(origin.y, place.top);
  EXPECT_EQ(ok.left - origin.x, mapped.left);
  EXPECT_EQ(ok.top - origin.y, mapped.top);
  EXPECT_EQ(ok.right - ok.left, mapped.right - mapped.left);
  EXPECT_EQ(ok.bottom - ok.top, mapped.bottom - mapped.top);
  // The font's base units: Helv 8 is 11 pixels high, its cell a little more.
  EXPECT_GE(mapped.bottom - mapped.top, 16 * 12 / 8);
}

TEST_F(DialogTest, AMissingTemplateGivesMinusOneAndLeavesNothing) {
  // No resource is registered under 4999, so there is no dialog to end and no script is needed.
  EXPECT_EQ(DialogBox(nullptr, MAKEINTRESOURCE(4999), nullptr, recording_proc), -1);
  EXPECT_EQ(user::live_counts().windows, 0u);
}

TEST_F(DialogTest, BrokenTemplatesAndDeadHandlesFailQuietly) {
  // Cut short, and naming a class nobody registered: no dialog, nothing left behind.
  std::vector<uint8_t> whole = dialog_template(kDialogStyle, 0, 0, 50, 50, "x", {{0x80, 1, kChild, 0, 0, 9, 9, "b"}});
  // The template ends with the text "b", its terminator and the creation data byte. Dropping three
  // bytes stops it just where the control's text should begin.
  register_resource(RT_DIALOG, 3002, std::vector<uint8_t>(whole.begin(), whole.end() - 3));
  std::vector<uint8_t> unknown = dialog_template(kDialogStyle, 0, 0, 50, 50, "x", {});
  // Byte 4 is the control count, right after the four bytes of style.
  unknown[4] = 1;  // one control, of class "NOSUCH"
  // Fourteen bytes in the template's order: four zero words for position and size, identifier 1,
  // then the style 0x50000000, low byte first, which is WS_CHILD with WS_VISIBLE.
  for (int b : {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0x50}) unknown.push_back(static_cast<uint8_t>(b));
  for (char c : std::string("NOSUCH")) unknown.push_back(static_cast<uint8_t>(c));
  // Three zeros: the end of the class name, an empty text and no creation data.
  unknown.insert(unknown.end(), 3, 0);
  register_resource(RT_DIALOG, 3003, unknown);
  EXPECT_EQ(run(3002), -1);
  EXPECT_EQ(run(3003), -1);
  EXPECT_EQ(user::live_counts().windows, 0u);

  HWND dead = reinterpret_cast<HWND>(uintptr_t{0x1234});
  EndDialog(dead, 1);
  EXPECT_EQ(GetDlgItem(dead, 1), nullptr);
  EXPECT_EQ(GetDlgItem(nullptr, 1), nullptr);
  EXPECT_EQ(SendDlgItemMessage(dead, 1, WM_GETTEXTLENGTH, 0, 0), 0);
  // Starts as TRUE, so the check below shows that the call cleared it.
  BOOL translated = TRUE;
  EXPECT_EQ(GetDlgItemInt(dead, 1, &translated, FALSE), 0u);
  EXPECT_FALSE(translated);
  // Filled beforehand, so the test can tell a buffer that was emptied from one left alone.
  char text[8] = "junk";
  EXPECT_EQ(GetDlgItemText(dead, 1, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(GetNextDlgTabItem(dead, nullptr, FALSE), nullptr);
  RECT r{1, 2, 3, 4};
  MapDialogRect(dead, &r);
  EXPECT_EQ(r.right, 3);
  EXPECT_EQ(GetDlgCtrlID(dead), 0);
}

// The caret blinks on its timer, by inverting the pixels it covers.
TEST_F(DialogTest, TheCaretBlinksByInverting) {
  record_.on_init = [](HWND dialog) { SetDlgItemText(dialog, kEditId, "12"); };
  // Two Tabs lead from OK over Cancel to the edit field, and End puts the caret behind "12", where
  // the field under it is plain white.
  key(100, VK_TAB);
  key(150, VK_TAB);
  key(200, VK_END);
  struct Sample {
    bool on;
    uint32_t pixel;
  };
  std::vector<Sample> samples;
  // Reads one pixel halfway down the caret. The caret's position is in its owner's client
  // coordinates, so it is mapped to the screen first.
  auto sample = [&] {
    user::CaretState c = user::caret_state();
    POINT p{static_cast<int16_t>(c.x), static_cast<int16_t>(c.y + c.height / 2)};
    ClientToScreen(c.owner, &p);
    samples.push_back({c.on_screen, host_->pixel(p.x, p.y)});
  };
  // Four samples exactly one blink interval apart, so one toggle lies between neighbours. Only the
  // alternation is checked, whichever phase the first sample meets.
  for (uint64_t t = 300; t < 300 + 4 * user::kCaretBlinkMs; t += user::kCaretBlinkMs) at(t, sample);
  key(300 + 4 * user::kCaretBlinkMs, VK_ESCAPE);
  run();
  ASSERT_EQ(samples.size(), 4u);
  for (size_t i = 1; i < samples.size(); ++i) {
    EXPECT_NE(samples[i].on, samples[i - 1].on) << "sample " << i;
    // White field under an inverted caret is black, and back.
    EXPECT_EQ(samples[i].pixel, samples[i].on ? 0x000000u : 0xFFFFFFu) << "sample " << i;
  }
}

TEST_F(DialogTest, EverythingMadeIsGoneAfterwards) {
  // Taken before the dialog opens, so that GDI objects which already exist cancel out in the
  // comparison.
  gdi::LiveCounts before = gdi::live_counts();
  key(100, VK_TAB);
  key(150, VK_TAB);
  // Enter is pressed in the edit field, so the dialog closes while that field still owns the
  // caret.
  key(200, VK_RETURN);
  EXPECT_EQ(run(), IDOK);
  EXPECT_EQ(user::live_counts().windows, 0u);
  EXPECT_EQ(user::caret_state().owner, nullptr);
  gdi::LiveCounts after = gdi::live_counts();
  EXPECT_EQ(after.fonts, before.fonts);
  EXPECT_EQ(after.brushes, before.brushes);
  EXPECT_EQ(after.dcs, before.dcs);
}

// One text with the expected outcome. The results are 16 bits wide: unsigned texts reach 65535,
// signed ones run from -32768 to 32767, and negative values are given by their bit pattern, so -5
// is 0xFFFB.
struct IntCase {
  const char* text;
  bool is_signed;
  UINT value;
  bool translated;
};

TEST_F(DialogTest, GetDlgItemIntTranslatesOnlyWholeNumbers) {
  const IntCase cases[] = {
      {"", false, 0, false},
      {"abc", false, 0, false},
      {"-5", false, 0, false},
      {"+5", false, 0, false},
      {"0", false, 0, true},
      {"250", false, 250, true},
      {"65535", false, 65535, true},
      {"65536", false, 0, false},
      {"99999999999", false, 0, false},
      {" 42", false, 42, true},
      {"42  ", false, 42, true},
      {"12ab", false, 0, false},
      {"1 2", false, 0, false},
      {"-5", true, static_cast<UINT>(-5 & 0xFFFF), true},
      {"32767", true, 32767, true},
      {"32768", true, 0, false},
      {"-32768", true, 0x8000, true},
  };
  std::vector<std::string> failures;
  // The whole table runs inside WM_INITDIALOG, when the edit field already exists, so the script
  // needs only the Escape that closes the dialog. Failures are gathered as text, so one run lists
  // every wrong case.
  record_.on_init = [&](HWND dialog) {
    for (const IntCase& c : cases) {
      SetDlgItemText(dialog, kEditId, c.text);
      // Neither TRUE nor FALSE: a flag the call never wrote fails the cases that expect no
      // translation and appears as 2 in their message.
      BOOL translated = 2;
      UINT value = GetDlgItemInt(dialog, kEditId, &translated, c.is_signed);
      if (value != c.value || (translated != FALSE) != c.translated)
        failures.push_back(std::string("\"") + c.text + "\" gave " + std::to_string(value) + "/" +
                           std::to_string(translated));
    }
    SetDlgItemInt(dialog, kEditId, 65535, FALSE);
    char text[16] = {};
    GetDlgItemText(dialog, kEditId, text, sizeof text);
    if (std::string(text) != "65535") failures.push_back(std::string("SetDlgItemInt unsigned gave ") + text);
    // The same 16 bits read as signed: 65531 - 65536 = -5.
    SetDlgItemInt(dialog, kEditId, static_cast<UINT>(-5 & 0xFFFF), TRUE);
    GetDlgItemText(dialog, kEditId, text, sizeof text);
    if (std::string(text) != "-5") failures.push_back(std::string("SetDlgItemInt signed gave ") + text);
    // The flag pointer may be null, and an identifier without a control gives 0.
    EXPECT_EQ(GetDlgItemInt(dialog, 4321, nullptr, FALSE), 0u) << "no such item";
  };
  key(100, VK_ESCAPE);
  run();
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

// What the screen shows: white dialog, push buttons with black frames whose
// corners are cut, the thick frame on the focused push button, the edit
// field's selection in the highlight colour. MORVELANT_DIALOG_PNG=file keeps a picture.
TEST_F(DialogTest, PaintsLikeWindows31) {
  struct Box {
    int left, top, right, bottom;
  };
  auto screen_box = [&](int id) {
    RECT r{};
    GetWindowRect(item(id), &r);
    return Box{r.left, r.top, r.right, r.bottom};
  };
  auto px = [&](int x, int y) { return host_->pixel(x, y); };
  std::vector<std::string> problems;
  // Notes a failed check by its description and carries on, so the assertion at the end reports
  // them all together.
  auto expect = [&](bool ok, const std::string& what) {
    if (!ok) problems.push_back(what);
  };
  const uint32_t black = 0x000000, white = 0xFFFFFF, face = 0xC0C0C0, navy = 0x000080;
  record_.on_init = [](HWND dialog) { SetDlgItemText(dialog, kEditId, "1234"); };
  // At this point OK has the focus and is the default button, so it is the one with the thick
  // frame.
  at(100, [&] {
    Box ok = screen_box(IDOK), cancel = screen_box(IDCANCEL);
    int mid = (ok.top + ok.bottom) / 2;
    expect(px(ok.left + 10, ok.top) == black, "OK's top edge is black");
    expect(px(ok.left, ok.top) != black, "OK's corner is cut");
    // One pixel in from the left edge is black only if the frame is at least two pixels thick; the
    // same spot on Cancel serves as the contrast.
    expect(px(ok.left + 1, mid) == black, "the default button's frame is two pixels thick");
    expect(px(cancel.left + 1, mid) != black, "Cancel's frame is one pixel thick");
    expect(px(ok.left + 6, mid) == face, "the face is button grey");
    expect(px(ok.right - 3, mid) == 0x808080, "a grey shadow inside the right frame");
    expect(px(cancel.left - 3, mid) == white, "the dialog is white");
  });
  key(150, VK_TAB);
  key(200, VK_TAB);
  at(260, [&] {
    Box ok = screen_box(IDOK), edit = screen_box(kEditId);
    expect(px(ok.left + 1, (ok.top + ok.bottom) / 2) == black, "OK is the default again while the field has the focus");
    // Counts highlight pixels over the whole field, because glyphs cover part of the selection and
    // no single pixel is sure to show it.
    int navy_pixels = 0;
    for (int y = edit.top; y < edit.bottom; ++y)
      for (int x = edit.left; x < edit.right; ++x) navy_pixels += px(x, y) == navy;
    expect(navy_pixels > 30, "the tabbed-into field shows its text selected");
    expect(px(edit.left, (edit.top + edit.bottom) / 2) == black, "the field has a black border");
    // The picture is taken here, with the field focused and its text selected.
    if (const char* path = std::getenv("MORVELANT_DIALOG_PNG")) host_->write_png(path);
  });
  key(300, VK_ESCAPE);
  run();
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// MessageBox is a dialog of its own: the text, the icon the type names, one OK
// button; every way out returns IDOK and leaves nothing behind.
TEST_F(DialogTest, MessageBoxClosesWithIdokEveryWay) {
  enum class Way { Enter, Escape, Click, CloseBox };
  struct Case {
    Way way;
    UINT type;
    bool icon;
  } cases[] = {{Way::Enter, MB_OK, false},
               {Way::Escape, MB_OK | MB_ICONHAND, true},
               {Way::Click, MB_OK | MB_ICONEXCLAMATION, true},
               {Way::CloseBox, MB_OK | MB_ICONHAND | MB_SYSTEMMODAL, true}};
  // Each pass opens a new box on the same host, so its script counts from the present time t.
  for (const Case& c : cases) {
    SCOPED_TRACE("way " + std::to_string(static_cast<int>(c.way)));
    const uint64_t t = host_->elapsed_ms();
    std::string text, caption;
    int statics = 0, red = 0, yellow = 0;
    // The action writes to this pass's local variables by reference. They are still alive when it
    // runs, because MessageBox below does not return until the box is closed.
    at(t + 100, [&] {
      // MessageBox gives out no handle, so the box is found as the active window.
      HWND box = GetActiveWindow();
      char buffer[256] = {};
      GetWindowText(box, buffer, sizeof buffer);
      caption = buffer;
      GetDlgItemText(box, -1, buffer, sizeof buffer);
      text = buffer;
      // The text is one STATIC child and the icon, if there is one, a second.
      for (HWND child : user::window(box)->children) statics += user::window(child)->cls->name == "STATIC";
      RECT r{};
      GetWindowRect(box, &r);
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
          red += host_->pixel(x, y) == 0xFF0000;
          yellow += host_->pixel(x, y) == 0xFFFF00;
        }
      if (c.way == Way::Click) {
        GetWindowRect(GetDlgItem(box, IDOK), &r);
        click(t + 150, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
      }
    });
    if (c.way == Way::Enter) key(t + 150, VK_RETURN);
    if (c.way == Way::Escape) key(t + 150, VK_ESCAPE);
    if (c.way == Way::CloseBox) close_window(t + 150);
    // MessageBox does not go through run(), so it needs a deadline of its own.
    test_support::VirtualDeadline deadline(*host_, t + 5000, "the message box did not close");
    // Only the plain MB_OK case passes a caption; the others pass null and must show "Error".
    EXPECT_EQ(MessageBox(nullptr, "The file & the reason", c.type == MB_OK ? "Note" : nullptr, c.type), IDOK);
    // The input comes at about t + 150, so an end before t + 500 means that the box closed on it
    // and not at the deadline.
    EXPECT_LT(host_->elapsed_ms(), t + 500);
    EXPECT_EQ(text, "The file & the reason");
    EXPECT_EQ(caption, c.type == MB_OK ? "Note" : "Error");
    EXPECT_EQ(statics, c.icon ? 2 : 1);
    // Compares two truths, so the colour must be there for its own icon and absent for the others.
    // The mask removes flags such as MB_SYSTEMMODAL first.
    EXPECT_EQ(red > 100, (c.type & MB_ICONMASK) == MB_ICONHAND);
    EXPECT_EQ(yellow > 100, (c.type & MB_ICONMASK) == MB_ICONEXCLAMATION);
    EXPECT_EQ(user::live_counts().windows, 0u);
  }
}

}  // namespace
}  // namespace dialog_test
