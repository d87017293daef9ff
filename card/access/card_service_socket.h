// Where the card service (pcscd) listens: the one socket a sandboxed host
// may reach by its path. PC/SC's own variable chooses it, as libpcsclite does.
#pragma once

#include <string>

namespace pcsc {

std::string cardServiceSocket();

}  // namespace pcsc
