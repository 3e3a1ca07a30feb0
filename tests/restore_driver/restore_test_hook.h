#pragma once
// A restore driven without a person, for the end-to-end test of the restart through rezy.
// Built only into the test driver, never into the program a user runs.

#include "program/main_program_ui.h"

namespace zy {

// When the environment variable ZY2004_TEST_RESTORE names a request file, the running
// program notes its start in the file + ".log" (its process id and the text font in
// effect). A request file holding a backup folder is then removed and the restore runs from
// that folder through the settings dialog, its messages going into the log instead of
// message boxes. Without a request file left (the program started again by rezy), the
// program ends the way a user ends it. Without the variable nothing happens.
void RunRestoreTestHook(MainProgram& program);

}  // namespace zy
