// The Win32 backend's windows, driven by the system's own messages: the form's frame, painting,
// the pointer, keys and focus, closing, timers and the message loop.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/win32/Win32Input.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/ControlsRegistration.h"
#include "toolkit/Forms.h"
#include "toolkit/Streaming.h"

#include "platform/win32/Win32Api.h"
#include "platform/win32/WideText.h"

namespace {

using TLog = std::vector<std::string>;

// The control's handle is taken as the system window it stands for; for a windowless control this
// would not be a window, so it is only used with windowed controls.
HWND WindowOf(TWinControl* control) { return reinterpret_cast<HWND>(control->Handle()); }

// Mouse messages carry client coordinates with x in the low word and y in the high word, so At(60,
// 50) yields an lParam whose low word is 60 and high word 50.
LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

// Posting only queues the message: nothing reaches the control until Pump runs the queue, which is
// why every Post in these tests is followed by Pump.
void Post(TWinControl* control, UINT msg, WPARAM wp, LPARAM lp) { ::PostMessageW(WindowOf(control), msg, wp, lp); }

// Runs what is already queued and returns; the tests use it in place of a loop that would block.
void Pump() { Backend().ProcessMessages(); }

// A windowless control that notes what reaches it.
class TProbe : public TGraphicControl {
public:
  // Every mouse event that reaches it lands in the shared log with its name in front, so one log
  // shows the order across several probes.
  QV_CLASS(TProbe)
  TProbe(TComponent* owner, TWinControl* parent, TLog& log, const std::string& name) : TGraphicControl(owner), Log(log) {
    SetName(name);
    SetParent(parent);
    OnClick = [this](TObject*) { Log.push_back(Name() + " click"); };
  }
  TLog& Log;

protected:
  // Enter and leave are the toolkit's own notices, not system messages, so they show which control
  // the toolkit believes is under the pointer.
  void CMMouseEnter(TMessage&) override { Log.push_back(Name() + " enter"); }
  void CMMouseLeave(TMessage&) override { Log.push_back(Name() + " leave"); }
};

// A windowed control that takes keys and notes them.
class TKeyProbe : public TCustomControl {
public:
  QV_CLASS(TKeyProbe)
  TKeyProbe(TComponent* owner, TWinControl* parent, TLog& log, const std::string& name) : TCustomControl(owner), Log(log) {
    SetName(name);
    SetParent(parent);
    SetTabStop(true);
    // Keys and characters are logged as decimal numbers: the key 'A' shows as 65 and a press of
    // 'a' as 97.
    OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) { Log.push_back(Name() + " down " + std::to_string(key)); };
    OnKeyPress = [this](TObject*, char32_t& key) { Log.push_back(Name() + " press " + std::to_string(key)); };
    OnEnter = [this](TObject*) { Log.push_back(Name() + " enter"); };
    OnExit = [this](TObject*) { Log.push_back(Name() + " exit"); };
  }
  TLog& Log;
  int Paints = 0;
  TRect PaintRect;

protected:
  // Each paint counts and records the clip box of the canvas, which is the region the system asked
  // to be painted.
  void Paint() override {
    ++Paints;
    TRect box;
    Canvas()->Handle()->GetClipBox(box);
    PaintRect = box;
  }
};

using win32_input::TDesktopTurn;

class Win32Windows : public testing::Test {
protected:
  // The turn object is made before the form and released after it in TearDown. The form gets a
  // fixed single frame with a 300 by 200 client centred on screen, and a panel that fills it; Show
  // followed by Pump leaves the window created and shown before any test starts.
  void SetUp() override {
    Turn = std::make_unique<TDesktopTurn>();
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBorderStyle(TBorderStyle::bsSingle);
    Form->SetBorderIcons(biSystemMenu | biMinimize);
    Form->SetClientSize(300, 200);
    Form->SetPosition(TPosition::poScreenCenter);
    Panel = new TPanel(Form.get());
    Panel->SetParent(Form.get());
    Panel->SetBounds(0, 0, 300, 200);
    Form->Show();
    Pump();
  }
  // The form goes first so its windows are destroyed, then Pump handles the destruction messages
  // before the turn is released.
  void TearDown() override {
    Form.reset();
    Pump();
    Turn.reset();
  }
  std::unique_ptr<TDesktopTurn> Turn;
  std::unique_ptr<TForm> Form;
  TPanel* Panel = nullptr;
};

TEST_F(Win32Windows, TheFormHasAFixedSingleFrameRoundItsClientSizeCentredOnTheWorkArea) {
  const HWND window = WindowOf(Form.get());
  RECT client{}, frame{}, area{};
  ::GetClientRect(window, &client);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 200);
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
  // A single frame with the system menu and minimise icon maps to caption, system menu and
  // minimise box styles.
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX), DWORD{WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX});
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_CHILD), 0u) << "fixed in size, no maximise button";
  ::GetWindowRect(window, &frame);
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  // The centres are compared within one pixel because halving odd widths in integers can round
  // either way.
  EXPECT_NEAR((frame.left + frame.right) / 2, (area.left + area.right) / 2, 1);
  EXPECT_NEAR((frame.top + frame.bottom) / 2, (area.top + area.bottom) / 2, 1);
  EXPECT_EQ(::GetParent(WindowOf(Panel)), window);
  // A caption with a non-ASCII character must come back unchanged after the round trip through the
  // window's wide text.
  Form->SetCaption("Disc \xE2\x80\x93 Setup");
  wchar_t caption[64] = {};
  ::GetWindowTextW(window, caption, 64);
  EXPECT_EQ(win32::Narrow(caption), "Disc \xE2\x80\x93 Setup");
  // A sizeable frame with a maximise icon adds the thick frame and maximise box, and the client
  // must stay at 300 wide.
  Form->SetBorderStyle(TBorderStyle::bsSizeable);
  Form->SetBorderIcons(biSystemMenu | biMinimize | biMaximize);
  ::GetClientRect(window, &client);
  EXPECT_EQ(client.right, 300) << "the client size stays when the frame changes";
  EXPECT_NE(::GetWindowLongPtrW(window, GWL_STYLE) & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0);
}

TEST(Win32StoredForms, AFormReadFromALayoutHasTheLayoutsFrameBeforeItIsShown) {
  // The frame is applied once, when the layout is complete, rather than property by property.
  RegisterControlClasses();
  TForm form(nullptr);
  // The layout sets both the frame and the client size; the style and client size are checked
  // before any Show.
  ReadFormResource(&form,
                   "object frmRead: TForm\n  BorderStyle = bsSingle\n  BorderIcons = [biSystemMenu, biMinimize]\n"
                   "  ClientWidth = 320\n  ClientHeight = 240\nend\n");
  const HWND window = WindowOf(&form);
  RECT client{};
  ::GetClientRect(window, &client);
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 240);
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
  EXPECT_EQ(style & (WS_CAPTION | WS_MINIMIZEBOX | WS_THICKFRAME | WS_MAXIMIZEBOX), DWORD{WS_CAPTION | WS_MINIMIZEBOX});
  // Reading a layout creates the window but does not show it.
  EXPECT_FALSE(::IsWindowVisible(window));
}

TEST_F(Win32Windows, UpdatePaintsWhatIsInvalidThroughTheWindowsDeviceContext) {
  TLog log;
  auto* window = new TKeyProbe(Form.get(), Panel, log, "window");
  window->SetBounds(10, 10, 100, 50);
  Pump();
  // The count is reset after the paints that creation and the first pump caused.
  window->Paints = 0;
  window->InvalidateRect({20, 5, 30, 15});
  window->Update();
  EXPECT_EQ(window->Paints, 1);
  // Only the rectangle 20,5 to 30,15 was invalid, so the clip box seen in Paint equals it.
  EXPECT_EQ(window->PaintRect, (TRect{20, 5, 30, 15})) << "the paint is clipped to what was invalid";
  window->Update();
  EXPECT_EQ(window->Paints, 1) << "nothing is invalid any more";
  window->InvalidateRect({0, 0, 100, 50});
  // The peer validates the whole area before Update runs, so there is nothing left to paint.
  window->Peer()->ValidateRect({0, 0, 100, 50});
  window->Update();
  EXPECT_EQ(window->Paints, 1) << "validated before it was painted";
  TPaintStruct outside;
  // BeginPaint outside a paint in progress gives no context.
  EXPECT_EQ(window->Peer()->BeginPaint(outside), nullptr) << "no paint in progress";
  // A window inside paints with the part of its parent it covers.
  auto* inner = new TKeyProbe(Form.get(), window, log, "inner");
  inner->SetBounds(0, 0, 20, 20);
  Pump();
  inner->Paints = window->Paints = 0;
  window->InvalidateRect({0, 0, 10, 10});
  window->Update();
  EXPECT_EQ(window->Paints, 1);
  EXPECT_EQ(inner->Paints, 1);
}

TEST_F(Win32Windows, PressAndReleaseOverAWindowlessChildClickItAndHoldTheCapture) {
  TLog log;
  auto* probe = new TProbe(Form.get(), Panel, log, "probe");
  probe->SetBounds(50, 40, 30, 20);
  // The pointer really is where the messages say, so that the system reports no leaving.
  const TPoint over = Panel->ClientToScreen({60, 50});
  ::SetCursorPos(over.X, over.Y);
  Post(Panel, WM_MOUSEMOVE, 0, At(60, 50));
  Pump();
  EXPECT_EQ(MouseControl(), probe);
  Post(Panel, WM_LBUTTONDOWN, MK_LBUTTON, At(60, 50));
  Pump();
  // The probe has no window, so the toolkit holds the capture for it while the system capture sits
  // on its parent panel.
  EXPECT_EQ(GetCaptureControl(), probe);
  EXPECT_EQ(::GetCapture(), WindowOf(Panel)) << "the system's capture is the parent window's";
  // The release at 61,51 is still inside the probe (50 to 80 across, 40 to 60 down), so press and
  // release make one click.
  Post(Panel, WM_LBUTTONUP, 0, At(61, 51));
  Pump();
  EXPECT_EQ(GetCaptureControl(), nullptr);
  EXPECT_EQ(::GetCapture(), nullptr);
  // The point 200,150 lies outside the probe, so the move there yields its leave and hands the
  // pointer to the panel.
  const TPoint away = Panel->ClientToScreen({200, 150});
  ::SetCursorPos(away.X, away.Y);
  Post(Panel, WM_MOUSEMOVE, 0, At(200, 150));
  Pump();
  EXPECT_EQ(MouseControl(), Panel);
  EXPECT_EQ(log, (TLog{"probe enter", "probe click", "probe leave"}));
}

// The visible hint window of this thread and its text; nullptr when none shows.
HWND ShownHint(std::wstring& text) {
  // The enumeration callback is a lambda without captures, turned into a function pointer, so the
  // result travels through the LPARAM as a pointer to this struct.
  struct TFound {
    HWND Window = nullptr;
  } found;
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        wchar_t name[64] = {};
        ::GetClassNameW(window, name, 64);
        // Returning TRUE goes on to the next window; the first visible tooltip window stops the
        // walk by returning FALSE.
        if (std::wstring(name) != TOOLTIPS_CLASSW || !::IsWindowVisible(window)) return TRUE;
        reinterpret_cast<TFound*>(data)->Window = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  if (!found.Window) return nullptr;
  wchar_t buffer[256] = {};
  TOOLINFOW tool{};
  // The V2 size together with a text buffer lets TTM_ENUMTOOLSW copy the first tool's text into
  // the buffer.
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.lpszText = buffer;
  ::SendMessageW(found.Window, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool));
  text = buffer;
  return found.Window;
}

TEST_F(Win32Windows, ARestingPointerShowsTheHintOfTheControlUnderItUntilAPress) {
  TLog log;
  auto* probe = new TProbe(Form.get(), Panel, log, "probe");
  probe->SetBounds(50, 40, 30, 20);
  probe->SetHint("Play the disc");
  probe->SetShowHint(true);
  const TPoint over = Panel->ClientToScreen({60, 50});
  ::SetCursorPos(over.X, over.Y);
  Post(Panel, WM_MOUSEMOVE, 0, At(60, 50));
  // Hover is posted directly rather than waiting for the system's hover time, so the hint shows on
  // this pump.
  Post(Panel, WM_MOUSEHOVER, 0, At(60, 50));
  Pump();
  std::wstring text;
  ASSERT_NE(ShownHint(text), nullptr);
  EXPECT_EQ(win32::Narrow(text), "Play the disc");
  // A press hides a shown hint.
  Post(Panel, WM_LBUTTONDOWN, MK_LBUTTON, At(60, 50));
  Post(Panel, WM_LBUTTONUP, 0, At(60, 50));
  Pump();
  EXPECT_EQ(ShownHint(text), nullptr);
  // Over the panel itself, which shows no hints, a rest shows none.
  Post(Panel, WM_MOUSEMOVE, 0, At(200, 150));
  Post(Panel, WM_MOUSEHOVER, 0, At(200, 150));
  Pump();
  EXPECT_EQ(ShownHint(text), nullptr);
}

TEST_F(Win32Windows, KeysReachTheFocusedControlAndCharactersOnlyFollowKeysNoNotificationTook) {
  TLog log;
  auto* first = new TKeyProbe(Form.get(), Panel, log, "first");
  first->SetBounds(10, 10, 50, 20);
  auto* second = new TKeyProbe(Form.get(), Panel, log, "second");
  second->SetBounds(10, 40, 50, 20);
  Pump();
  first->SetFocus();
  Pump();
  ASSERT_EQ(FocusedWindow(), first);
  EXPECT_EQ(::GetFocus(), WindowOf(first));
  // The key lParam holds a repeat count of 1 in its low bits and the scan code from bit 16 up, as
  // a real key down would.
  const UINT scanA = ::MapVirtualKeyW('A', MAPVK_VK_TO_VSC);
  // No WM_CHAR is posted for 'A', yet the log expects "first press 97" after the down, so the
  // character must come from the key down itself.
  Post(first, WM_KEYDOWN, 'A', static_cast<LPARAM>(1 | scanA << 16));
  Pump();
  // Tab is the form's: it moves the focus and types nothing.
  const UINT scanTab = ::MapVirtualKeyW(VK_TAB, MAPVK_VK_TO_VSC);
  // The log has no down or press for Tab: the form takes it and moves the focus to the next tab
  // stop.
  Post(first, WM_KEYDOWN, VK_TAB, static_cast<LPARAM>(1 | scanTab << 16));
  Pump();
  EXPECT_EQ(FocusedWindow(), second);
  EXPECT_EQ(::GetFocus(), WindowOf(second)) << "the system focus follows the toolkit's";
  // The two surrogate halves must make one press: (0xD83D-0xD800)<<10 is 62464, plus
  // (0xDE00-0xDC00)=512, plus 65536 gives 128512.
  Post(second, WM_CHAR, 0xD83D, 1);  // one character beyond the first plane, in two halves
  Post(second, WM_CHAR, 0xDE00, 1);
  Pump();
  EXPECT_EQ(log, (TLog{"first enter", "first down 65", "first press 97", "first exit", "second enter",
                       "second press 128512"}));
}

TEST_F(Win32Windows, AFormClosedByTheSystemIsHiddenByTheToolkit) {
  Post(Form.get(), WM_CLOSE, 0, 0);
  Pump();
  EXPECT_FALSE(Form->Visible());
  EXPECT_FALSE(::IsWindowVisible(WindowOf(Form.get())));
  // The window handle must still be valid after the close.
  EXPECT_TRUE(::IsWindow(WindowOf(Form.get()))) << "closing is not destroying";
}

TEST_F(Win32Windows, AWindowTakenOffItsParentTakesTheWindowsInsideAndTheFocusWithIt) {
  TLog log;
  auto* outer = new TPanel(Form.get());
  outer->SetParent(Panel);
  auto* inner = new TKeyProbe(Form.get(), outer, log, "inner");
  Pump();
  inner->SetFocus();
  Pump();
  ASSERT_EQ(FocusedWindow(), inner);
  const HWND innerWindow = WindowOf(inner), outerWindow = WindowOf(outer);
  // The outer control's window goes, and with it the inner one, whose control stays.
  outer->SetParent(nullptr);
  Pump();
  EXPECT_FALSE(::IsWindow(innerWindow));
  EXPECT_FALSE(::IsWindow(outerWindow));
  EXPECT_NE(FocusedWindow(), inner);
  ASSERT_NE(inner->Peer(), nullptr);
  EXPECT_EQ(inner->Peer()->Handle(), 0u) << "the peer knows its window is gone";
  // These calls reach a peer whose window is gone; the test only needs them to return.
  inner->Invalidate();
  inner->Update();
  inner->Peer()->SetBounds({1, 2, 3, 4});
  EXPECT_FALSE(inner->Peer()->Focused());
  // Outer has no parent now, so it is deleted here while the form that owns it still lives.
  delete outer;
  Pump();
}

TEST_F(Win32Windows, TheControlUnderAScreenPointIsTheInnermostWindow) {
  auto* inner = new TPanel(Form.get());
  inner->SetParent(Panel);
  inner->SetBounds(100, 50, 60, 40);
  Pump();
  // 110,60 lies inside inner (100 to 160 across, 50 to 90 down), while 10,10 is only on the panel.
  EXPECT_EQ(Backend().ControlAtScreenPoint(Panel->ClientToScreen({110, 60})), inner);
  EXPECT_EQ(Backend().ControlAtScreenPoint(Panel->ClientToScreen({10, 10})), Panel);
  EXPECT_EQ(Panel->ScreenToClient(Panel->ClientToScreen({7, 9})), (TPoint{7, 9}));
}

TEST_F(Win32Windows, TheNotesPanelShowsTheDocumentsText) {
  auto* notes = new TRichEdit(Form.get());
  notes->SetParent(Panel);
  notes->SetBounds(10, 10, 200, 100);
  notes->AddLine("First line");
  notes->AddLine("Second \xC3\xA9");
  Pump();
  wchar_t text[64] = {};
  ::GetWindowTextW(WindowOf(notes), text, 64);
  // Added lines are joined with CR LF and no line break follows the last one.
  EXPECT_EQ(win32::Narrow(text), "First line\r\nSecond \xC3\xA9");
  EXPECT_EQ(Backend().ControlAtScreenPoint(notes->ClientToScreen({5, 5})), notes) << "the native window is the panel's";
}

// The loop's quit stays set for the process, so it is tried in a process of its own.
TEST(Win32MessageLoopDeathTest, QuitEndsTheLoopAfterWhatWasQueuedAheadOfIt) {
  // The child process exits with 3 only if the form is hidden. That requires the WM_CLOSE posted
  // before Quit to be handled before the loop ends; 4 would mean the loop ended first.
  EXPECT_EXIT(
      {
        TDesktopTurn turn;  // left when the process ends
        TForm form(nullptr);
        form.Show();
        TTimer timer(nullptr);
        timer.SetInterval(10);
        timer.SetOnTimer([&](TObject*) {
          // Disabling first keeps the handler to a single run.
          timer.SetEnabled(false);
          ::PostMessageW(WindowOf(&form), WM_CLOSE, 0, 0);
          Backend().Quit(0);
        });
        Backend().RunMessageLoop();
        std::exit(form.Visible() ? 4 : 3);
      },
      testing::ExitedWithCode(3), "");
}

TEST(Win32Timers, TicksArriveThroughTheLoopAndAStoppedTimerTicksNoMore) {
  TTimer timer(nullptr);
  int ticks = 0;
  timer.SetInterval(10);
  timer.SetOnTimer([&](TObject*) {
    // The handler stops its own timer on the third tick, which also ends the wait below.
    if (++ticks == 3) timer.SetEnabled(false);
  });
  // The five-second deadline keeps a timer that never ticks from hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (timer.Enabled() && std::chrono::steady_clock::now() < deadline) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(ticks, 3);
  // 50 ms covers five intervals, so any tick from a timer still running would show up at this
  // pump.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Pump();
  EXPECT_EQ(ticks, 3);
}

TEST(Win32Timers, ProcessingMessagesReturnsWhileATimerOutrunsItsHandler) {
  TTimer timer(nullptr);
  int ticks = 0;
  timer.SetInterval(10);
  timer.SetOnTimer([&](TObject*) {
    ++ticks;
    // Each handler run takes 25 ms, longer than the 10 ms interval, so a new tick is always due
    // when it returns.
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  });
  // The wait lets ticks come due before the pump starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const auto start = std::chrono::steady_clock::now();
  Pump();
  // Pump must return even though ticks keep coming due, and the count stays small.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_LE(ticks, 3);
}

}  // namespace
