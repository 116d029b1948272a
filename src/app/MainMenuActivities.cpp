#include "app/MainMenuActivities.h"

namespace vostra {

// Flash programming and terminal mode arrive with their own screens; until then the
// items return to the main menu at once.
void runFlashProgramming() {}
void runTerminalMode() {}

}  // namespace vostra
