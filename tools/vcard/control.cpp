#include "control.h"

#include <sstream>

#include "hex.h"

namespace vcard {

namespace {

std::string hex(const Bytes& b) { return card_HexText(b.data(), b.size(), ' '); }

// Leaves *out alone on failure, so the caller's default survives a missing, negative or too large
// number. Reading stops at the first character that is no digit, and what follows stays in the
// stream.
bool parseMs(std::istringstream& in, std::chrono::milliseconds* out) {
  long long v = 0;
  if (!(in >> v) || v < 0) return false;
  *out = std::chrono::milliseconds(v);
  return true;
}

}  // namespace

const char* Controller::help() {
  return "commands:\n"
         "  insert                 put the card into the reader\n"
         "  remove                 pull the card out\n"
         "  profile FILE           pull the card, load another profile, put it in\n"
         "  pinpad PIN [MS]        the pad types PIN after MS milliseconds\n"
         "  pinpad-change OLD NEW [MS]  the pad's PIN change types OLD then NEW\n"
         "  pinpad-cancel [MS]     the customer presses Cancel (69 F0)\n"
         "  pinpad-timeout [MS]    the pad times out (64 00)\n"
         "  pinpad-confirm yes|cancel|timeout [MS]  the customer's answer, after MS\n"
         "                         milliseconds, when the reader asks to confirm a TAC\n"
         "  pinpad-off             an ordinary reader again\n"
         "  slow MS                every answer waits MS milliseconds\n"
         "  stall MS               stop answering for MS milliseconds\n"
         "  log                    the APDUs received, in order\n"
         "  clear-log              forget them\n"
         "  status                 inserted or not, PIN tries left\n"
         "  quit\n";
}

std::string Controller::run(const std::string& line, bool* quit) {
  std::lock_guard<std::mutex> lk(mu_);
  std::istringstream in(line);
  std::string cmd;
  if (!(in >> cmd)) return "";
  std::chrono::milliseconds ms{0};
  if (cmd == "quit" || cmd == "exit") {
    *quit = true;
    return "bye\n";
  }
  if (cmd == "help") return help();
  if (cmd == "insert") {
    std::string error;
    return link_.insert(&error) ? "inserted\n" : "error: " + error + "\n";
  }
  if (cmd == "remove") {
    link_.remove();
    return "removed\n";
  }
  if (cmd == "profile") {
    std::string path, error;
    if (!(in >> path)) return "error: profile FILE\n";
    auto p = loadProfile(path, &error);
    if (!p) return "error: " + error + "\n";
    bool wasIn = link_.inserted();
    link_.remove();
    card_.replaceProfile(*p);
    if (wasIn && !link_.insert(&error)) return "error: " + error + "\n";
    return "profile " + path + (wasIn ? " inserted\n" : " loaded\n");
  }
  if (cmd == "pinpad" || cmd == "pinpad-change") {
    PinPad pad;
    if (!(in >> pad.typedPin)) return "error: " + cmd + " PIN ...\n";
    if (cmd == "pinpad-change" && !(in >> pad.newPin)) return "error: pinpad-change OLD NEW [MS]\n";
    if (in >> std::ws, !in.eof() && !parseMs(in, &pad.delay)) return "error: bad delay\n";
    card_.setPinPad(pad);
    return "pinpad set\n";
  }
  if (cmd == "pinpad-cancel" || cmd == "pinpad-timeout") {
    PinPad pad;
    pad.outcome = cmd == "pinpad-cancel" ? PinPad::Outcome::Cancel : PinPad::Outcome::Timeout;
    if (in >> std::ws, !in.eof() && !parseMs(in, &pad.delay)) return "error: bad delay\n";
    card_.setPinPad(pad);
    return "pinpad set\n";
  }
  if (cmd == "pinpad-confirm") {
    auto pad = card_.pinPad();
    if (!pad) return "error: no pin pad set (pinpad PIN first)\n";
    std::string answer;
    in >> answer;
    if (answer == "yes") pad->confirmation = PinPad::Answer::Confirm;
    else if (answer == "cancel") pad->confirmation = PinPad::Answer::Cancel;
    else if (answer == "timeout") pad->confirmation = PinPad::Answer::Timeout;
    else return "error: pinpad-confirm yes|cancel|timeout [MS]\n";
    pad->confirmDelay = std::chrono::milliseconds(0);
    if (in >> std::ws, !in.eof() && !parseMs(in, &pad->confirmDelay)) return "error: bad delay\n";
    card_.setPinPad(*pad);
    return "pinpad confirm " + answer + "\n";
  }
  if (cmd == "pinpad-off") {
    card_.removePinPad();
    return "pinpad off\n";
  }
  if (cmd == "slow") {
    if (!parseMs(in, &ms)) return "error: slow MS\n";
    card_.setResponseDelay(ms);
    return "slow " + std::to_string(ms.count()) + "\n";
  }
  if (cmd == "stall") {
    if (!parseMs(in, &ms)) return "error: stall MS\n";
    link_.stall(ms);
    return "stalled\n";
  }
  if (cmd == "log") {
    std::string out;
    for (const auto& apdu : card_.apduLog()) out += hex(apdu) + "\n";
    return out + "end of log\n";
  }
  if (cmd == "clear-log") {
    card_.clearLog();
    return "log cleared\n";
  }
  if (cmd == "status") {
    return std::string(link_.inserted() ? "inserted" : "removed") + ", PIN tries left " +
           std::to_string(card_.profile().retriesLeft) + "\n";
  }
  return "error: unknown command '" + cmd + "' (try help)\n";
}

}  // namespace vcard
