/*
 * Turns one line of text into a call on the card or the reader link and returns the reply text.
 * Controller::run takes the first word, finds it in kCommands and passes the rest of the line,
 * still in its stream, to that entry's handler, which parses its own arguments. The help text is
 * built from the same table. Handlers keep no state between calls: what they change lives in the
 * card and the link. A mutex is held for the whole handler, so commands from stdin and the FIFO
 * take effect one after the other.
 */
#include "control.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <utility>

#include "hex.h"

namespace vcard {

namespace {

std::string hex(const Bytes& b) { return hex::text(b.data(), b.size(), ' '); }

// *out is written only on success, so the caller's default survives a missing or negative number.
// Zero is accepted.
bool parseMs(std::istringstream& in, std::chrono::milliseconds* out) {
  long long v = 0;
  if (!(in >> v) || v < 0) return false;
  *out = std::chrono::milliseconds(v);
  return true;
}

// One command of the control channel: its name, its lines in the help (empty
// for an alias), and what it does. A handler gets the words after the name.
struct Command {
  const char* name;
  const char* help;
  // The name is passed on because one handler may serve several entries, as pinpadCommand and
  // padOutcomeCommand do.
  std::string (*run)(VirtualCard& card, VpcdLink& link, const std::string& name, std::istringstream& in,
                     bool* quit);
};

// Only raises the flag: the caller of Controller::run ends its own loop, after it has printed the
// reply.
std::string quitCommand(VirtualCard&, VpcdLink&, const std::string&, std::istringstream&, bool* quit) {
  *quit = true;
  return "bye\n";
}

std::string helpCommand(VirtualCard&, VpcdLink&, const std::string&, std::istringstream&, bool*) {
  return Controller::help();
}

std::string insertCommand(VirtualCard&, VpcdLink& link, const std::string&, std::istringstream&, bool*) {
  std::string error;
  return link.insert(&error) ? "inserted\n" : "error: " + error + "\n";
}

std::string removeCommand(VirtualCard&, VpcdLink& link, const std::string&, std::istringstream&, bool*) {
  link.remove();
  return "removed\n";
}

std::string profileCommand(VirtualCard& card, VpcdLink& link, const std::string&, std::istringstream& in, bool*) {
  std::string path, error;
  if (!(in >> path)) return "error: profile FILE\n";
  // Loaded before the card is touched, so a bad file leaves the old card as it was, still in the
  // reader.
  auto p = loadProfile(path, &error);
  if (!p) return "error: " + error + "\n";
  // Noted before the removal: a card that was out stays out, and the reply then says "loaded"
  // instead of "inserted".
  bool wasIn = link.inserted();
  link.remove();
  card.replaceProfile(*p);
  // When this fails the new profile is already in place and the card is out, so a later insert
  // uses the new profile.
  if (wasIn && !link.insert(&error)) return "error: " + error + "\n";
  return "profile " + path + (wasIn ? " inserted\n" : " loaded\n");
}

// An optional delay at the end of the line: false when one is there but bad.
bool optionalMs(std::istringstream& in, std::chrono::milliseconds* out) {
  in >> std::ws;
  // The blanks are skipped first so that trailing spaces count as no delay; *out then keeps the
  // caller's value.
  return in.eof() || parseMs(in, out);
}

// Builds a new pad that replaces the earlier one whole, so an answer set by pinpad-confirm does
// not carry over and has to be given after this command. "pinpad-change 1234 5678 200" types 1234,
// then 5678, after 200 ms; for plain "pinpad" the second word is already the delay.
std::string pinpadCommand(VirtualCard& card, VpcdLink&, const std::string& name, std::istringstream& in, bool*) {
  PinPad pad;
  if (!(in >> pad.typedPin)) return "error: " + name + " PIN ...\n";
  if (name == "pinpad-change" && !(in >> pad.newPin)) return "error: pinpad-change OLD NEW [MS]\n";
  if (!optionalMs(in, &pad.delay)) return "error: bad delay\n";
  card.setPinPad(pad);
  return "pinpad set\n";
}

std::string padOutcomeCommand(VirtualCard& card, VpcdLink&, const std::string& name, std::istringstream& in,
                              bool*) {
  PinPad pad;
  // The table sends just two names here, so whatever is not pinpad-cancel is pinpad-timeout.
  pad.outcome = name == "pinpad-cancel" ? PinPad::Outcome::Cancel : PinPad::Outcome::Timeout;
  if (!optionalMs(in, &pad.delay)) return "error: bad delay\n";
  card.setPinPad(pad);
  return "pinpad set\n";
}

std::string confirmCommand(VirtualCard& card, VpcdLink&, const std::string&, std::istringstream& in, bool*) {
  static const std::pair<const char*, PinPad::Answer> kAnswers[] = {
      {"yes", PinPad::Answer::Confirm}, {"cancel", PinPad::Answer::Cancel}, {"timeout", PinPad::Answer::Timeout}};
  // A copy, handed back only after the whole line has parsed: a bad answer or delay leaves the
  // card's pad unchanged.
  auto pad = card.pinPad();
  if (!pad) return "error: no pin pad set (pinpad PIN first)\n";
  std::string answer;
  in >> answer;
  const auto* found = std::find_if(std::begin(kAnswers), std::end(kAnswers),
                                   [&](const auto& a) { return answer == a.first; });
  // A missing word leaves answer empty, which matches no entry, so it gets the same usage reply.
  if (found == std::end(kAnswers)) return "error: pinpad-confirm yes|cancel|timeout [MS]\n";
  pad->confirmation = found->second;
  // The copy may carry the delay of an earlier pinpad-confirm; without this reset it would apply
  // again when no number is given.
  pad->confirmDelay = std::chrono::milliseconds(0);
  if (!optionalMs(in, &pad->confirmDelay)) return "error: bad delay\n";
  card.setPinPad(*pad);
  return "pinpad confirm " + answer + "\n";
}

std::string padOffCommand(VirtualCard& card, VpcdLink&, const std::string&, std::istringstream&, bool*) {
  card.removePinPad();
  return "pinpad off\n";
}

std::string slowCommand(VirtualCard& card, VpcdLink&, const std::string&, std::istringstream& in, bool*) {
  std::chrono::milliseconds ms{0};
  if (!parseMs(in, &ms)) return "error: slow MS\n";
  card.setResponseDelay(ms);
  return "slow " + std::to_string(ms.count()) + "\n";
}

std::string stallCommand(VirtualCard&, VpcdLink& link, const std::string&, std::istringstream& in, bool*) {
  std::chrono::milliseconds ms{0};
  if (!parseMs(in, &ms)) return "error: stall MS\n";
  link.stall(ms);
  return "stalled\n";
}

std::string leaveAtCommand(VirtualCard& card, VpcdLink&, const std::string&, std::istringstream& in, bool*) {
  long long k = 0;
  // The upper bound keeps the cast to int below from losing digits.
  if (!(in >> k) || k < 0 || k > 1000000) return "error: leave-at K\n";
  card.leaveAtCommand(static_cast<int>(k));
  return k == 0 ? "stays in\n" : "leaves at command " + std::to_string(k) + "\n";
}

std::string logCommand(VirtualCard& card, VpcdLink&, const std::string&, std::istringstream&, bool*) {
  std::string out;
  for (const auto& apdu : card.apduLog()) out += hex(apdu) + "\n";
  // The closing line tells a driver that the reply is complete; for an empty log it is the whole
  // reply.
  return out + "end of log\n";
}

std::string clearLogCommand(VirtualCard& card, VpcdLink&, const std::string&, std::istringstream&, bool*) {
  card.clearLog();
  return "log cleared\n";
}

std::string statusCommand(VirtualCard& card, VpcdLink& link, const std::string&, std::istringstream&, bool*) {
  return std::string(link.inserted() ? "inserted" : "removed") + ", PIN tries left " +
         std::to_string(card.profile().retriesLeft) + "\n";
}

// Help lists the commands in this order. An entry with empty help still runs but is not listed.
const Command kCommands[] = {
    {"insert", "  insert                 put the card into the reader\n", insertCommand},
    {"remove", "  remove                 pull the card out\n", removeCommand},
    {"profile", "  profile FILE           pull the card, load another profile, put it in\n", profileCommand},
    {"pinpad", "  pinpad PIN [MS]        the pad types PIN after MS milliseconds\n", pinpadCommand},
    {"pinpad-change", "  pinpad-change OLD NEW [MS]  the pad's PIN change types OLD then NEW\n", pinpadCommand},
    {"pinpad-cancel", "  pinpad-cancel [MS]     the customer presses Cancel (69 F0)\n", padOutcomeCommand},
    {"pinpad-timeout", "  pinpad-timeout [MS]    the pad times out (64 00)\n", padOutcomeCommand},
    {"pinpad-confirm",
     "  pinpad-confirm yes|cancel|timeout [MS]  the customer's answer, after MS\n"
     "                         milliseconds, when the reader asks to confirm a TAC\n",
     confirmCommand},
    {"pinpad-off", "  pinpad-off             an ordinary reader again\n", padOffCommand},
    {"slow", "  slow MS                every answer waits MS milliseconds\n", slowCommand},
    {"stall", "  stall MS               stop answering for MS milliseconds\n", stallCommand},
    {"leave-at",
     "  leave-at K             the card is pulled out as the K-th command from now\n"
     "                         arrives, unanswered (0: stays in); insert puts it back\n",
     leaveAtCommand},
    {"log", "  log                    the APDUs received, in order\n", logCommand},
    {"clear-log", "  clear-log              forget them\n", clearLogCommand},
    {"status", "  status                 inserted or not, PIN tries left\n", statusCommand},
    {"quit", "  quit\n", quitCommand},
    {"exit", "", quitCommand},
    {"help", "", helpCommand},
};

}  // namespace

const char* Controller::help() {
  // Built on the first call and kept for the program's life, so the returned pointer stays valid.
  static const std::string text = [] {
    std::string out = "commands:\n";
    for (const auto& c : kCommands) out += c.help;
    return out;
  }();
  return text.c_str();
}

std::string Controller::run(const std::string& line, bool* quit) {
  std::lock_guard<std::mutex> lk(mu_);
  std::istringstream in(line);
  std::string name;
  // A blank line gets an empty reply. The main program relies on this when it writes a bare
  // newline to wake the thread blocked on the FIFO.
  if (!(in >> name)) return "";
  for (const auto& c : kCommands)
    if (name == c.name) return c.run(card_, link_, name, in, quit);
  return "error: unknown command '" + name + "' (try help)\n";
}

}  // namespace vcard
