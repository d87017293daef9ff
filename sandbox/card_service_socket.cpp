/*
 * Picks the card service's socket path: a non-empty PCSCLITE_CSOCK_NAME, else the fixed default.
 */
#include "card_service_socket.h"

#include <cstdlib>

namespace sandbox {

std::string cardServiceSocket() {
  if (const char* chosen = std::getenv("PCSCLITE_CSOCK_NAME"); chosen && *chosen) return chosen;
  return "/run/pcscd/pcscd.comm";
}

}  // namespace sandbox
