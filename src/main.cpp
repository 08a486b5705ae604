#include <cstdio>

#include "program.h"

int main(int argc, char** argv) {
    ProgramOptions options;
    int status = parseProgramOptions(argc, argv, options, stdout, stderr);
    if (status >= 0) return status;
    Program program(options);
    return program.run();
}
