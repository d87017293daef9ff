// Sealing a finished transaction: MACs of the payer account, the TAC and the
// session key under the session key.
#pragma once

// False (and nothing written) when a MAC could not be made.
bool card_SealTAC();
