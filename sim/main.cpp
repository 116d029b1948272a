// vostra-sim: the model 7316 label printer on a pseudo-terminal.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "Options.h"
#include "Run.h"

// Help and version print to standard output and end with 0, a usage error goes to standard error
// with 2. The other actions return inside the switch, so only Run reaches the simulator, where an
// exception becomes status 1.
int main(int argc, char** argv) {
  using namespace vostra::sim;
  ParsedCommandLine parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (parsed.action) {
    case Action::Help: std::cout << usageText(); return 0;
    case Action::Version: std::cout << "vostra-sim " << VOSTRA_VERSION << "\n"; return 0;
    case Action::UsageError: std::cerr << "vostra-sim: " << parsed.error << "\n\n" << usageText(); return 2;
    case Action::Run: break;
  }
  try {
    return runSimulator(parsed.options);
  } catch (const std::exception& error) {
    std::cerr << "vostra-sim: " << error.what() << "\n";
    return 1;
  }
}
