// Start-up of the console with the world-scale airport file: from the main window's construction
// (the whole start-up sequence: script, airport file, airports and beacons, default airport) until
// the window is shown. The working folder holds the world file as "Airport.xml" and the sample
// scripts.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

#include "console/TApplication.h"
#include "console/TMainForm.h"
#include "navdata/WorldFile.h"
#include "platform/TMessageSeam.h"
#include "simlink/TLoopbackTransport.h"
#include "simlink/TModuleEmulator.h"

namespace corvandel {
namespace {

// The fixture folder, made once.
class TWorldFolder {
 public:
  TWorldFolder() {
    if (!Folder.isValid()) throw std::runtime_error("no temporary folder");
    const std::string world = bench::ReadWorldFile();
    QFile airports(Folder.filePath(QStringLiteral("Airport.xml")));
    if (!airports.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write Airport.xml");
    airports.write(world.data(), static_cast<qint64>(world.size()));
    airports.close();
    for (const char* name : {"script.txt", "ATC.txt"}) {
      QFile::copy(QStringLiteral(CORVANDEL_SAMPLE_DIR "/") + QString::fromLatin1(name),
                  Folder.filePath(QString::fromLatin1(name)));
    }
  }
  QString Path() const { return Folder.path(); }

 private:
  QTemporaryDir Folder;
};

void BM_StartUpWithWorldFile(benchmark::State& state) {
  static TWorldFolder folder;
  const QString previous = QDir::currentPath();
  QDir::setCurrent(folder.Path());
  TMessageRecorder messages;
  TModuleEmulator emulator;
  TLoopbackTransport transport(emulator);
  std::size_t airports = 0;
  for (auto _ : state) {
    auto form = std::make_unique<TMainForm>(transport);
    form->show();
    QApplication::processEvents();
    state.PauseTiming();
    airports = form->GetAirports().size();
    form.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["airports"] = static_cast<double>(airports);
  state.counters["messages"] = static_cast<double>(messages.Entries.size());
  QDir::setCurrent(previous);
}
BENCHMARK(BM_StartUpWithWorldFile)->Unit(benchmark::kMillisecond)->Iterations(5);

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
