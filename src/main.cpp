/*
 * Runs holdClosedStandardStreams before runProgram, whose result becomes the exit status.
 */
#include "app/program.h"
#include "app/standard_output.h"

int main(int argc, char** argv) {
    app::holdClosedStandardStreams();
    return app::runProgram(argc, argv);
}
