/*
 * Tests how TRadarScreen schedules traffic polls, composes the traffic image over the static
 * layer, redraws on range or airport changes and stays linked to its TDisplayFrame, and how the
 * frame lays out its surfaces. A fake traffic source is attached with SetATC; it counts polls and
 * draws and can hold a poll's continuation until the test runs it. Each call to Refresh is one
 * tick, and PollTicks drives ticks and records which of them polled. Shown() reads the paint box
 * picture, which is what was last presented, while Static() and TrafficImage() reach the canvases
 * the screen draws on.
 */
#include "radar/TRadarScreen.h"

#include "radar/ScopeFixture.h"
#include "radar/TTrafficSource.h"
#include "radar/TVOR.h"

#include <QTest>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace corvandel {
namespace {

using test::ColorBounds;
using test::CountColor;
using test::kRed;
using test::kYellow;

// A traffic controller that records when it is polled and puts one yellow dot where it draws. Its
// polls come back at once, or, when deferred, when the test says so.
class TFakeTraffic : public TTrafficSource {
 public:
  // Counts the poll and notes the screen canvas's background mode at that moment, falling back to
  // Opaque when no screen is set. When deferred, it stores the continuation for the test to run
  // later; otherwise it runs the continuation at once, but only if one was given.
  void Poll(std::function<void()> polled) override {
    ++Polls;
    BackgroundAtPoll = Screen ? Screen->GetCanvas()->GetBackgroundMode() : TBackgroundMode::Opaque;
    if (Deferred) {
      Out = std::move(polled);
    } else if (polled) {
      polled();
    }
  }
  std::int32_t GetRefreshRate() override { return RefreshRate; }
  // Runs the base TFSObject drawing first, then puts a yellow block at (10, 10), which the tests
  // read to see whether traffic reached the picture.
  void Draw(TRadarScreen* screen) override {
    TFSObject::Draw(screen);
    ++Draws;
    TCanvas* canvas = screen->GetCanvas();
    canvas->SetBrushColor(kYellow);
    canvas->FillRect(10, 10, 12, 12);
  }

  TRadarScreen* Screen = nullptr;
  bool Deferred = false;
  // Filled only while Deferred is set.
  std::function<void()> Out;  // the deferred poll's continuation
  int Polls = 0;
  int Draws = 0;
  // The ticks between polls are one more than this: 10 gives polls on ticks 2, 13, 24 and 35, and
  // 2 gives ticks 2, 5 and 8.
  std::int32_t RefreshRate = 10;
  TBackgroundMode BackgroundAtPoll = TBackgroundMode::Opaque;
};

class RadarScreen : public test::ScopeTest {
 protected:
  // Links both ways: Screen lets Poll read the canvas mode, and SetATC makes the fake the screen's
  // controller.
  RadarScreen() {
    Traffic.Screen = &Screen;
    Screen.SetATC(&Traffic);
  }

  // The ticks, counted from 1, on which the traffic was polled during so many ticks.
  std::vector<int> PollTicks(int ticks) {
    std::vector<int> polled;
    for (int tick = 1; tick <= ticks; ++tick) {
      // A tick counts as polled when Polls changed across that Refresh.
      const int before = Traffic.Polls;
      Screen.Refresh();
      if (Traffic.Polls != before) polled.push_back(tick);
    }
    return polled;
  }

  const QImage& Shown() { return Frame.PaintBox->GetPicture(); }

  TFakeTraffic Traffic;
};

TEST_F(RadarScreen, StartsWithItsDefaults) {
  // Uses a screen of its own with no frame, not the fixture's Screen, so the defaults come from
  // construction alone.
  TRadarScreen screen;
  EXPECT_EQ(screen.GetWidth(), 200);
  EXPECT_EQ(screen.GetHeight(), 200);
  EXPECT_EQ(screen.GetRange(), 50.0);
  EXPECT_EQ(screen.GetCountdown(), 1);
  EXPECT_FALSE(screen.GetConnected());
  EXPECT_EQ(screen.GetCanvas(), nullptr);
  EXPECT_EQ(screen.GetStaticCanvas(), nullptr);
  EXPECT_EQ(screen.GetCenterLatitude(), 0.0);
  EXPECT_EQ(screen.GetCenterLongitude(), 0.0);
  // Without a frame, nothing draws and nothing fails.
  screen.RebuildStaticLayer();
  screen.Clear();
  screen.Refresh();
  TAirport airport;
  screen.SetAirport(&airport);
  screen.SetRange(20);
  screen.DrawTraffic();
}

// The countdown starts at 1, so the first tick after connecting reaches the poll on tick 2. Draws
// equals the four polls because no poll is deferred, and the canvas is transparent while the poll
// runs.
TEST_F(RadarScreen, PollsOnTheSecondTickAfterConnectingThenEveryEleventh) {
  Screen.SetAirport(&Airport);
  Screen.SetConnected(true);
  EXPECT_EQ(PollTicks(35), (std::vector<int>{2, 13, 24, 35}));
  EXPECT_EQ(Traffic.Draws, 4);
  EXPECT_EQ(Traffic.BackgroundAtPoll, TBackgroundMode::Transparent);
}

TEST_F(RadarScreen, APollThatComesBackLaterIsDrawnThenAndNotAfterDisconnecting) {
  Traffic.Deferred = true;
  Screen.SetConnected(true);
  // Tick 2 polls, but the continuation is only stored, so the picture stays black.
  EXPECT_EQ(PollTicks(2), (std::vector<int>{2}));
  EXPECT_EQ(Traffic.Draws, 0) << "nothing to draw before the answers are in";
  EXPECT_EQ(Shown().pixel(10, 10), qRgb(0, 0, 0));
  // Takes the continuation out, leaving Out empty, and runs it; the traffic is drawn and presented
  // without waiting for another tick.
  std::exchange(Traffic.Out, nullptr)();
  EXPECT_EQ(Traffic.Draws, 1);
  EXPECT_EQ(Shown().pixel(10, 10), qRgb(255, 255, 0));

  // Eleven further ticks bring the next poll on the last of them. Its continuation then runs after
  // disconnecting and yields no draw.
  EXPECT_EQ(PollTicks(11), (std::vector<int>{11}));
  Screen.SetConnected(false);
  Screen.RebuildStaticLayer();
  std::exchange(Traffic.Out, nullptr)();
  EXPECT_EQ(Traffic.Draws, 1);
  EXPECT_EQ(Shown().pixel(10, 10), qRgb(0, 0, 0)) << "a disconnected scope shows no traffic";
}

TEST_F(RadarScreen, FollowsTheControllersRefreshRate) {
  Traffic.RefreshRate = 2;
  Screen.SetConnected(true);
  EXPECT_EQ(PollTicks(8), (std::vector<int>{2, 5, 8}));
}

// While disconnected the countdown stays where it was: 1 before the first poll, then 10 (the
// refresh rate) after it.
TEST_F(RadarScreen, NeverPollsOrCountsDownWhileDisconnected) {
  EXPECT_TRUE(PollTicks(30).empty());
  EXPECT_EQ(Screen.GetCountdown(), 1);
  Screen.SetConnected(true);
  EXPECT_EQ(PollTicks(2), (std::vector<int>{2}));
  EXPECT_EQ(Screen.GetCountdown(), 10);
  Screen.SetConnected(false);
  EXPECT_TRUE(PollTicks(30).empty());
  EXPECT_EQ(Screen.GetCountdown(), 10);
}

TEST_F(RadarScreen, EveryTickPresentsTheTrafficImageAndTheCycleComposesTrafficOverTheStaticLayer) {
  Settings.Airport = {kRed, kRed};
  Screen.SetAirport(&Airport);
  // The airport sits at the centre (400, 200), and its red mark covers (394, 194).
  EXPECT_EQ(Shown().pixel(394, 194), qRgb(255, 0, 0));
  // Drawing on the traffic image shows at the next tick, not before.
  TrafficImage().SetBrushColor(kYellow);
  // This scribble goes on the traffic image, not on the presented picture, so it shows only after
  // the next Refresh.
  TrafficImage().FillRect(0, 0, 1, 1);
  EXPECT_EQ(Shown().pixel(0, 0), qRgb(0, 0, 0));
  Screen.Refresh();
  EXPECT_EQ(Shown().pixel(0, 0), qRgb(255, 255, 0));

  Screen.SetConnected(true);
  // The poll on tick 2 runs a full cycle: the static layer is composed afresh, wiping the
  // scribble, and the traffic is drawn over it.
  PollTicks(2);
  // The cycle composed the static layer anew (the scribble is gone) and drew the traffic on top.
  EXPECT_EQ(Shown().pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(Shown().pixel(10, 10), qRgb(255, 255, 0));
  EXPECT_EQ(Shown().pixel(394, 194), qRgb(255, 0, 0));
  // The static layer itself never gets the traffic.
  EXPECT_EQ(Static().Pixel(10, 10), kBlack);
}

TEST_F(RadarScreen, RefreshWithoutControllerDoesNothing) {
  // With no controller, even a connected screen neither presents nor counts down.
  Screen.SetATC(nullptr);
  TrafficImage().SetBrushColor(kYellow);
  TrafficImage().FillRect(0, 0, 1, 1);
  Screen.SetConnected(true);
  Screen.Refresh();
  Screen.Refresh();
  EXPECT_EQ(Shown().pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(Screen.GetCountdown(), 1);
}

TEST_F(RadarScreen, SetRangeOrAirportWithTheCurrentValueDoesNotRedraw) {
  Screen.SetAirport(&Airport);
  Static().SetBrushColor(kYellow);
  // A rebuild paints over this mark, so its survival shows that no rebuild happened.
  Static().FillRect(0, 0, 1, 1);  // a mark that a rebuild would paint over
  Screen.SetRange(50.0);
  Screen.SetAirport(&Airport);
  EXPECT_EQ(Static().Pixel(0, 0), kYellow);
  Screen.SetRange(40.0);
  EXPECT_EQ(Static().Pixel(0, 0), kBlack);
  EXPECT_EQ(Screen.GetRange(), 40.0);
  Static().SetBrushColor(kYellow);
  Static().FillRect(0, 0, 1, 1);
  TAirport other;
  Screen.SetAirport(&other);
  EXPECT_EQ(Static().Pixel(0, 0), kBlack);
}

TEST_F(RadarScreen, RangeChangesTheScaleOfTheStaticLayer) {
  Settings.VOR = {kRed, kRed};
  auto vor = std::make_unique<TVOR>();
  // PlaceAtPixel adds half a pixel, so the VOR is 80.5 / 8 = 10.0625 NM east. At range 25 that is
  // 16 pixels per NM, giving 400 + 161 = 561.
  PlaceAtPixel(*vor, 480, 200);  // 10 NM east
  Airport.VORs.push_back(std::move(vor));
  Screen.SetAirport(&Airport);
  EXPECT_EQ(Airport.VORs[0]->ScreenX, 480);
  Screen.SetRange(25);
  EXPECT_EQ(Airport.VORs[0]->ScreenX, 561);  // 10.06 NM at 16 pixels per NM
  EXPECT_EQ(Static().Pixel(561 - 6, 200), kRed);
}

TEST_F(RadarScreen, WithoutAnAirportTheStaticLayerKeepsItsContent) {
  Static().SetBrushColor(kYellow);
  Static().FillRect(0, 0, 1, 1);
  // With no airport, the rebuild keeps the static content but still composes and presents it.
  Screen.RebuildStaticLayer();
  EXPECT_EQ(Static().Pixel(0, 0), kYellow);
  EXPECT_EQ(Shown().pixel(0, 0), qRgb(255, 255, 0));  // composed and presented
}

TEST_F(RadarScreen, ClearAndAttachingBlankToThePanelColour) {
  Screen.SetAirport(&Airport);
  // Attaching the airport left some blue on the traffic image, so the count that follows shows
  // Clear really blanked it.
  ASSERT_GT(CountColor(TrafficImage(), test::kBlue), 0);
  Screen.Clear();
  EXPECT_EQ(CountColor(TrafficImage(), kBlack), kWidth * kHeight);
  EXPECT_EQ(Shown().pixel(400, 200), qRgb(0, 0, 0));

  // A 50 x 40 frame gives 48 x 38 surfaces. Attaching the screen blanks the new frame's image and
  // unlinks the old frame.
  TDisplayFrame other(nullptr, &Settings);
  other.resize(50, 40);
  other.FrameResize(nullptr);
  other.Image->Canvas.SetBrushColor(kYellow);
  other.Image->Canvas.FillRect(0, 0, 48, 38);
  Screen.SetDisplayFrame(&other);
  EXPECT_EQ(other.GetRadarScreen(), &Screen);
  EXPECT_EQ(Frame.GetRadarScreen(), nullptr);
  EXPECT_EQ(CountColor(other.Image->Canvas, kBlack), 48 * 38);
  EXPECT_EQ(other.PaintBox->GetPicture().size(), QSize(48, 38));
  EXPECT_EQ(Screen.GetWidth(), 48);
}

TEST_F(RadarScreen, SurvivesItsFrameAndTheFrameSurvivesTheScreen) {
  {
    // The frame goes first: the screen loses its canvas, falls back to a width of 200 and can
    // still rebuild.
    auto frame = std::make_unique<TDisplayFrame>(nullptr, &Settings);
    TRadarScreen screen(&Settings);
    screen.SetDisplayFrame(frame.get());
    frame.reset();
    EXPECT_EQ(screen.GetCanvas(), nullptr);
    EXPECT_EQ(screen.GetWidth(), 200);
    screen.RebuildStaticLayer();
  }
  TDisplayFrame frame(nullptr, &Settings);
  {
    // The screen goes first: the frame's link is cleared, so the later resize reaches no freed
    // screen.
    TRadarScreen screen(&Settings);
    screen.SetDisplayFrame(&frame);
  }
  EXPECT_EQ(frame.GetRadarScreen(), nullptr);
  frame.resize(300, 200);
  frame.FrameResize(nullptr);  // no call into the freed screen
}

class DisplayFrame : public test::ScopeTest {};

TEST_F(DisplayFrame, LaysTheSurfacesOutOnePixelInsideTheFrame) {
  // An 801 x 461 frame yields 799 x 459 surfaces at (1, 1). Only the paint box is visible, on a
  // black panel.
  Frame.resize(801, 461);
  Frame.FrameResize(nullptr);
  for (QWidget* surface : {static_cast<QWidget*>(Frame.Image), static_cast<QWidget*>(Frame.StaticLayerImage),
                           static_cast<QWidget*>(Frame.PaintBox)}) {
    EXPECT_EQ(surface->geometry(), QRect(1, 1, 799, 459));
  }
  EXPECT_EQ(Frame.Image->Canvas.Width(), 799);
  EXPECT_EQ(Frame.Image->Canvas.Height(), 459);
  EXPECT_EQ(Frame.StaticLayerImage->Canvas.Width(), 799);
  EXPECT_EQ(Frame.StaticLayerImage->Canvas.Height(), 459);
  EXPECT_EQ(Screen.GetWidth(), 799);
  EXPECT_EQ(Screen.GetHeight(), 459);
  EXPECT_FALSE(Frame.Image->isVisibleTo(&Frame));
  EXPECT_FALSE(Frame.StaticLayerImage->isVisibleTo(&Frame));
  EXPECT_FALSE(Frame.BackgroundImage->isVisibleTo(&Frame));
  EXPECT_FALSE(Frame.ZoomPanel->isVisibleTo(&Frame));
  EXPECT_TRUE(Frame.PaintBox->isVisibleTo(&Frame));
  EXPECT_EQ(Frame.DisplayPanel->palette().color(QPalette::Window), QColor(Qt::black));
}

TEST_F(DisplayFrame, ResizingRebuildsTheStaticLayerAroundTheNewCentre) {
  Settings.Airport = {kRed, test::kGreen};
  Screen.SetAirport(&Airport);
  EXPECT_EQ(Static().Pixel(394, 194), kRed);
  Frame.show();
  // 402 x 302 gives a 400 x 300 area, so the centre moves to (200, 150) and the 12-pixel red mark
  // spans 194 to 205.
  Frame.resize(402, 302);
  QCoreApplication::processEvents();
  EXPECT_EQ(Screen.GetWidth(), 400);
  EXPECT_EQ(Airport.ScreenX, 200);
  EXPECT_EQ(Airport.ScreenY, 150);
  // Searches for red only inside the 40 x 40 box around the new centre.
  EXPECT_EQ(ColorBounds(Static(), kRed, QRect(180, 130, 40, 40)), QRect(QPoint(194, 144), QPoint(205, 155)));
  EXPECT_EQ(Frame.PaintBox->GetPicture().pixel(194, 144), qRgb(255, 0, 0));
}

TEST_F(DisplayFrame, SurfacesTakeTheDisplayFontOnResize) {
  Settings.FontName = "DejaVu Serif";
  EXPECT_NE(Static().GetFontName(), "DejaVu Serif");
  // The font is taken on resize, not when the setting changes.
  Frame.FrameResize(nullptr);
  EXPECT_EQ(Frame.Image->Canvas.GetFontName(), "DejaVu Serif");
  EXPECT_EQ(Frame.StaticLayerImage->Canvas.GetFontName(), "DejaVu Serif");
  EXPECT_EQ(Frame.BackgroundImage->Canvas.GetFontName(), "DejaVu Serif");
}

TEST_F(DisplayFrame, PaintBoxRepaintsWhatWasPresentedAndTheMouseChangesNothing) {
  Settings.Airport = {kRed, kRed};
  Screen.SetAirport(&Airport);
  Frame.show();
  QCoreApplication::processEvents();
  // The grab is what the paint box repaints. The clicks and drags below must leave it unchanged,
  // along with the range and the airport's position.
  const QImage before = Frame.PaintBox->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(before.pixel(394, 194), qRgb(255, 0, 0));
  EXPECT_EQ(before.pixel(0, 0), qRgb(0, 0, 0));

  QTest::mouseClick(Frame.PaintBox, Qt::LeftButton, {}, QPoint(100, 100));
  QTest::mousePress(Frame.DisplayPanel, Qt::RightButton, {}, QPoint(5, 5));
  QTest::mouseMove(Frame.PaintBox, QPoint(200, 150));
  QTest::mouseRelease(Frame.DisplayPanel, Qt::RightButton, {}, QPoint(5, 5));
  QCoreApplication::processEvents();
  EXPECT_EQ(Frame.PaintBox->grab().toImage().convertToFormat(QImage::Format_RGB32), before);
  EXPECT_EQ(Screen.GetRange(), 50.0);
  EXPECT_EQ(Airport.ScreenX, 400);
}

}  // namespace
}  // namespace corvandel
