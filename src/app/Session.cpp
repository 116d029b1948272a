/*
 * Closes a session's two channels, the printer before the host file.
 */
#include "app/Session.h"

namespace vostra {

void closeAllChannels(Session& session) {
  session.printer.closeChannel();
  session.hostFile.closeChannel();
}

}  // namespace vostra
