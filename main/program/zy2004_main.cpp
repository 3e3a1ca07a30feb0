// zy2004: the main program.

#include "program/run_program_ui.h"

int main(int argc, char** argv)
{
    return zy::RunProgram(argc, argv);
}
