// The real main form's tree on the bus whose address is the one argument, served until killed: the
// program alone in its process, so that its own memory can be measured from outside.
#include "support/atspi_program.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  testing_support::ProgramOnBus program(argv[1]);
  if (!program.connection) return 1;
  for (;;) program.Loop().RunOnce(true);
}
