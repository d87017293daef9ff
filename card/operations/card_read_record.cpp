// The two exchanges every record read is made of.
#include "card_commands.h"
#include "card_read_data.h"

CardOutcome card_SelectFile(const char* fileId) { return TransmitCommand(apdu::selectFile(fileId)).outcome(); }

CardResponse card_ReadRecord(int record) { return TransmitCommand(apdu::readRecord(record)); }
