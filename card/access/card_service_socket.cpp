/*
 * Picks the socket's path from the environment, or a fixed default when the variable is unset or
 * empty.
 */
#include "card_service_socket.h"

#include <cstdlib>

namespace pcsc {

std::string cardServiceSocket() {
  if (const char* chosen = std::getenv("PCSCLITE_CSOCK_NAME"); chosen && *chosen) return chosen;
  return "/run/pcscd/pcscd.comm";
}

}  // namespace pcsc
