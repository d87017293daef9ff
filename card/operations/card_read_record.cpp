// The two exchanges every record read is made of.
#include "card_commands.h"
#include "card_read_data.h"

CardOutcome card_SelectFile(FileId file) { return TransmitCommand(apdu::selectFile(file)).outcome(); }

CardResponse card_ReadRecord(int record) { return TransmitCommand(apdu::readRecord(record)); }
