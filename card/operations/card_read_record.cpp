// The two exchanges every record read is made of.
#include "card_commands.h"
#include "card_read_data.h"

CardOutcome records::select(FileId file) { return TransmitCommand(apdu::selectFile(file)).outcome(); }

CardResponse records::read(int record) { return TransmitCommand(apdu::readRecord(record)); }
