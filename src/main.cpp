/*
 * Passes the arguments to runProgram, whose result becomes the exit status.
 */
#include "app/Program.h"

int main(int argc, char** argv) { return vostra::runProgram(argc, argv); }
