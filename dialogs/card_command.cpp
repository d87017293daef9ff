/*
 * Hands the seven fields to TransmitCommand, with a null pointer in place of each empty one to
 * mark it as absent.
 */
#include "card_command.h"

#include "card_access.h"

namespace dlg {

namespace {
const char* present(const FixedText<255>& field) { return field.empty() ? nullptr : field.c_str(); }
}  // namespace

int32_t CardCommand::transmit() const {
  return TransmitCommand(present(CLA), present(INS), present(P1), present(P2), present(LC), present(Data),
                         present(LE));
}

}  // namespace dlg
