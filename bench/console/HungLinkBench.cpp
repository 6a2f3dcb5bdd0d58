// The console while the simulator hangs: the stand-in simulator runs as a child process with 150
// aircraft, the real main window connects to it over the POSIX transport, then the simulator is
// stopped (SIGSTOP: its sockets stay open, nothing answers) for 30 s. Measured: the longest gap
// between two paints of the radar picture in that time (goal: at most 150 ms), and the longest
// span in which the event loop handled nothing posted to it. Runs offscreen unless QT_QPA_PLATFORM
// says otherwise.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "common/TSimulatorProcess.h"
#include "console/TApplication.h"
#include "radar/TDisplayFrame.h"
#include "radar/TPaintBox.h"
#include "console/TMainForm.h"
#include "platform/TMessageSeam.h"
#include "simlink/TPosixTransport.h"
#include "traffic/TATC.h"
#include "traffic/TAircraft.h"

namespace corvandel {

// What the measurement needs of the main window's inside (the window lets its probe look in).
class TMainFormProbe {
 public:
  explicit TMainFormProbe(TMainForm& form) : Form(form) {}
  QToolButton* ConnectButton() const { return Form.ConnectButton; }
  TDisplayFrame* DisplayFrame() const { return Form.DisplayFrame; }
  TATC* ATC() const { return Form.ATC.get(); }

 private:
  TMainForm& Form;
};

namespace {

using namespace std::chrono_literals;

// The paints of one widget and the longest gap between two, from Start on.
class TPaintGaps : public QObject {
 public:
  explicit TPaintGaps(QWidget* widget) : Widget(widget) { Widget->installEventFilter(this); }
  ~TPaintGaps() override {
    if (Widget) Widget->removeEventFilter(this);
  }
  TPaintGaps(const TPaintGaps&) = delete;
  TPaintGaps& operator=(const TPaintGaps&) = delete;

  void Start() {
    Paints = 0;
    LongestMs = 0;
    Since.start();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == Widget && event->type() == QEvent::Paint && Since.isValid()) {
      ++Paints;
      LongestMs = std::max(LongestMs, Since.elapsed());
      Since.start();
    }
    return false;
  }

  int Paints = 0;
  qint64 LongestMs = 0;

 private:
  QPointer<QWidget> Widget;
  QElapsedTimer Since;
};

void BM_RepaintGapWhileTheSimulatorHangs(benchmark::State& state) {
  const auto hang = std::chrono::seconds(state.range(0));
  QTemporaryDir folder;
  TPrivateFolder sockets;
  for (const char* name : {"Airport.xml", "script.txt", "ATC.txt"}) {
    QFile::copy(QStringLiteral(CORVANDEL_SAMPLE_DIR "/") + QString::fromLatin1(name),
                folder.filePath(QString::fromLatin1(name)));
  }
  TSimulatorProcess simulator;
  if (!simulator.Start({"--socket-dir", sockets.Path, "--seed", "7", "--aircraft", "150", "--data",
                        folder.filePath("Airport.xml").toStdString()}) ||
      simulator.WaitFor("ready ", 30s).empty()) {
    state.SkipWithError("the simulator did not start");
    return;
  }
  const QString previous = QDir::currentPath();
  QDir::setCurrent(folder.path());
  TMessageRecorder messages;
  TPosixTransport transport(sockets.Path);
  auto form = std::make_unique<TMainForm>(transport);
  form->show();
  const TMainFormProbe inside(*form);
  QTest::mouseClick(inside.ConnectButton(), Qt::LeftButton);
  QElapsedTimer waited;
  waited.start();
  const auto traffic = [&inside] {
    const auto& list = inside.ATC()->GetAircraftList();
    return std::count_if(list.begin(), list.end(), [](const auto& aircraft) { return !aircraft->Gone; });
  };
  while (traffic() == 0 && waited.elapsed() < 20000)
    QTest::qWait(50);
  if (traffic() == 0) {
    state.SkipWithError("no traffic");
    return;
  }

  TPaintGaps gaps(inside.DisplayFrame()->PaintBox);
  // The event loop's own beat: a 10 ms timer, and the longest span between two of its ticks.
  qint64 longestBeat = 0;
  QElapsedTimer beat;
  QTimer beater;
  beater.setInterval(10);
  QObject::connect(&beater, &QTimer::timeout, [&] {
    if (beat.isValid()) longestBeat = std::max(longestBeat, beat.elapsed());
    beat.start();
  });
  for (auto _ : state) {
    simulator.Signal(SIGSTOP);
    gaps.Start();
    beat.invalidate();
    beater.start();
    QTest::qWait(static_cast<int>(std::chrono::milliseconds(hang).count()));
    beater.stop();
    simulator.Signal(SIGCONT);
  }
  state.counters["longest_paint_gap_ms"] = static_cast<double>(gaps.LongestMs);
  state.counters["paints"] = static_cast<double>(gaps.Paints);
  state.counters["longest_event_loop_gap_ms"] = static_cast<double>(longestBeat);
  // The simulator answers again: the traffic comes back.
  waited.start();
  while (traffic() == 0 && waited.elapsed() < 20000)
    QTest::qWait(50);
  state.counters["traffic_after"] = static_cast<double>(traffic());
  form.reset();
  QDir::setCurrent(previous);
}
BENCHMARK(BM_RepaintGapWhileTheSimulatorHangs)->Arg(30)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace corvandel

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  corvandel::TApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
