// zy2004 with the restore test hook: the end-to-end restore test runs this copy under the
// program's name, so the program a user runs obeys no test variable.

#include "program/run_program_ui.h"
#include "restore_driver/restore_test_hook.h"

int main(int argc, char** argv)
{
    return zy::RunProgram(argc, argv, zy::RunRestoreTestHook);
}
