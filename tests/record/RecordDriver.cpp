// A recorder in a process of its own, for the test that kills it: records the synthetic session
// into a ring file as fast as it can and says "written N" on standard output after each poll is in
// the file, until it is killed.
//   record_driver FILE

#include <cstdio>
#include <string>

#include "record/SyntheticPoll.h"
#include "record/TSessionRecorder.h"

int main(int argc, char** argv) {
  using namespace corvandel;
  if (argc != 2) {
    std::fprintf(stderr, "usage: record_driver FILE\n");
    return 2;
  }
  TRecordingOptions options;
  options.Path = argv[1];
  options.Name = "killed";
  options.RingSeconds = 3600;
  TSessionRecorder recorder(
      options, [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); });
  for (int poll = 0; recorder.IsRecording(); ++poll) {
    recorder.RecordPoll(SyntheticPoll(poll));
    recorder.Flush();
    std::printf("written %d\n", poll + 1);
    std::fflush(stdout);
  }
  return 1;
}
