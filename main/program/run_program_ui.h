#pragma once
// The program's run from the command line to the end of its event loop.

#include <functional>

namespace zy {

class MainProgram;

// `started` runs once the windows are up, before the event loop (a test driver's hook).
int RunProgram(int argc, char** argv, const std::function<void(MainProgram&)>& started = {});

}  // namespace zy
