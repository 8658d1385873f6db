/*
 * Hands the command line to RunProgram() and returns its exit code.
 */
#include "shell/StartUp.h"

int main(int argc, char *argv[])
{
    return vesk::RunProgram(argc, argv);
}
