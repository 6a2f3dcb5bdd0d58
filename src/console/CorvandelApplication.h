#pragma once

#include "console/CommandLine.h"

namespace corvandel {

class TFSUIPCTransport;

// The program around the main window: sets the application title, builds the main window on the
// data folders of the command line (the working directory or --data, the user's data folder, the
// installed sample; its constructor runs the start-up sequence), shows it and runs the event loop
// until it closes. An error that ends start-up is shown as an error dialog and gives exit status 1.
// Expects the QApplication and the message seam to exist.
int RunCorvandel(TFSUIPCTransport& transport, const TConsoleOptions& options = {});

}  // namespace corvandel
