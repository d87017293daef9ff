// What webatm refuses and how it says so: the built program and module, no
// card and no reader needed (every refusal comes before a card command).
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// exitStatus stays -1 when the pipes or the input fail, or when the program is ended by a signal,
// so it cannot be taken for a real exit status.
struct Result {
  std::string out;
  std::string err;
  int exitStatus = -1;
};

// Runs webatm with these arguments, standard input and settings file.
Result webatm(const std::vector<std::string>& arguments, const std::string& input = "",
              const std::string& settings = DEMO_SETTINGS) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child must drop the original pipe ends once they are copied. Holding in[1] itself, it
    // would never see the end of its own standard input.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    // Set after the fork, so the test process keeps its own environment.
    setenv("KELWEBATM_CONFIG", settings.c_str(), 1);
    // argv points into these strings, so the list is completed before the first pointer is taken.
    // execv needs the null pointer at the end.
    std::vector<std::string> words{WEBATM_PATH, "--module", MODULE_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(WEBATM_PATH, argv.data());
    // Reached only when execv fails. _exit leaves without flushing the buffers copied from the
    // test process, and 127 matches none of the statuses expected here.
    _exit(127);
  }
  // While this process held the write ends of the output pipes, the reads below would never come
  // to end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // The input is small: it fits in the pipe before the program reads it.
  if (!input.empty() && write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) return {};
  // Closing the pipe ends the input, which is how a session without a command line learns that
  // there are no more lines.
  close(in[1]);
  Result r;
  pollfd fds[] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[] = {&r.out, &r.err};
  // Both streams are read as they fill. Reading one to its end first could block the program on
  // the other's full pipe.
  for (int open = 2; open > 0;) {
    if (poll(fds, 2, 10000) <= 0) break;
    for (int i = 0; i < 2; ++i) {
      // A closed pipe may report POLLHUP without POLLIN. The read then returns 0 and the stream is
      // counted as finished.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors, so the finished stream keeps its place and fds stays in
        // step with sinks.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  r.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(WebatmRefusalTest, OneCommandOnTheCommandLine) {
  struct Case {
    std::vector<std::string> command;
    int exitStatus;
    const char* out;  // standard output
    const char* err;  // a part of standard error
  };
  // A refusal gives status 2 and an empty answer line. A method that ran and failed gives status 1
  // and prints its code.
  const Case cases[] = {
      {{"mth", "GetComVersion"}, 0, "1,0,0,2\n", ""},
      {{"mth", "GetComVersion", "1", "2", "3"}, 2, "\n", "usage: mth GetComVersion (no arguments, 3 given)"},
      {{"mth", "DisconnectCard", "extra"}, 2, "\n", "usage: mth DisconnectCard (no arguments, 1 given)"},
      {{"mth", "ChangePIN", "1234"}, 2, "\n", "usage: mth ChangePIN oldPin newPin (2 arguments, 1 given)"},
      {{"mth", "GetAtmCode", "a", "b", "c", "d"}, 2, "\n", "usage: mth GetAtmCode first second third (3 arguments"},
      {{"set", "Amount"}, 2, "\n", "usage: set Amount VALUE (1 value, 0 given)"},
      {{"set", "Amount", "1", "2"}, 2, "\n", "usage: set Amount VALUE (1 value, 2 given)"},
      {{"get", "ErrorInfo", "extra"}, 2, "\n", "usage: get ErrorInfo (no arguments, 1 given)"},
      {{"mth"}, 2, "\n", "mth needs a name"},
      {{"get", "SessionKey"}, 2, "\n", "SessionKey is write only"},
      {{"set", "ReaderCount", "2"}, 2, "\n", "ReaderCount is read only"},
      {{"mth", "DoNBTransferTAC", "1234"}, 2, "\n", "no method of that name"},  // the page's, not MainFun's
      // Before any connection: a PC/SC code, in its own notation, with its text.
      {{"mth", "VerifyPIN", "1234"}, 1, "0x80100003\n",
       "VerifyPIN: status 0x80100003: The supplied handle was invalid. (80100003)"},
      {{"mth", "SetReaderType", "5"}, 1, "5042\n", "SetReaderType: status 5042: ReaderType is not valid. (5042)"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& w : c.command) shown += w + " ";
    const Result r = webatm(c.command);
    EXPECT_EQ(r.exitStatus, c.exitStatus) << shown << r.err;
    EXPECT_EQ(r.out, c.out) << shown;
    // An empty err asks for complete silence. has() would accept any text for it, since an empty
    // part is found everywhere.
    if (*c.err)
      EXPECT_TRUE(has(r.err, c.err)) << shown << "\n" << r.err;
    else
      EXPECT_EQ(r.err, "") << shown;
    // As a signed 32-bit number 0x80100003 is -2146435069, and the other 0x8010 codes near it
    // start with the same digits.
    EXPECT_FALSE(has(r.out + r.err, "-2146")) << shown << "a PC/SC code as a negative decimal";
  }
  EXPECT_TRUE(has(webatm({"mth", "VerifyPIN", "1234"}).err, "give it on standard input"));
}

TEST(WebatmRefusalTest, SessionNamesTheLineAndNeverRepeatsWhatItDoesNotKnow) {
  // Ten lines give eight answers: the comment and the blank line give none but still count in the
  // line numbers. The five refused lines answer with an empty line, the last three with 1,
  // 0x80100003 and 0.
  const Result r = webatm({},
                          "# a comment\n"
                          "mth GetComVersion 1 2 3\n"
                          "\n"
                          "set Amount\n"
                          "set aPIN \"7777 9999\n"
                          "mth 4321\n"
                          "4321\n"
                          "get ReaderType\n"
                          "mth VerifyPIN 98765\n"
                          "mth DisconnectCard\n");
  // The failed VerifyPIN alone would give 1, and the refusals raise it to 2.
  EXPECT_EQ(r.exitStatus, 2) << "the worst of the lines: a refusal";
  EXPECT_EQ(r.out, "\n\n\n\n\n1\n0x80100003\n0\n") << "one answer line per command, in order";
  for (const char* part : {"line 2: usage: mth GetComVersion (no arguments, 3 given)",
                           "line 4: usage: set Amount VALUE (1 value, 0 given)", "line 5: unclosed quote",
                           "line 6: no method of that name", "line 7: unknown verb",
                           "line 9: VerifyPIN: status 0x80100003: The supplied handle was invalid. (80100003)"})
    EXPECT_TRUE(has(r.err, part)) << part << "\n" << r.err;
  // These digits stand where a method, a verb, a PIN or an unclosed value is read. The messages
  // must name the line and not repeat them.
  for (const char* secret : {"4321", "98765", "7777"}) EXPECT_FALSE(has(r.err, secret)) << secret << "\n" << r.err;
  EXPECT_FALSE(has(r.err, "standard input")) << "no PIN warning for a PIN given on standard input";
}

TEST(WebatmRefusalTest, SettingsProblemIsSaidAtStartAndCounts) {
  const std::string missing = std::string(DEMO_SETTINGS) + ".missing";
  struct Case {
    std::vector<std::string> command;
    std::string input;
    const char* out;
  };
  // The same problem is tried in a session and with a single command. The answers are right in
  // both, yet the exit status is 1.
  const Case cases[] = {{{}, "get ReaderType\nmth GetComVersion\n", "1\n1,0,0,2\n"},
                        {{"mth", "GetComVersion"}, "", "1,0,0,2\n"}};
  for (const auto& c : cases) {
    Result r = webatm(c.command, c.input, missing);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.exitStatus, 1) << "a problem was seen";
    // rfind with position 0 matches only at the start, so the settings message must come before
    // any other.
    EXPECT_EQ(r.err.rfind("webatm: settings: no settings file (looked at: " + missing + ")", 0), 0u) << r.err;
    // The same command with the good settings is silent and exits 0, which pins the status above
    // on the missing file.
    r = webatm(c.command, c.input);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
}

// Every file a hint of doctor names is there, whatever the machine has.
TEST(WebatmRefusalTest, DoctorPointsOnlyToFilesThatAreThere) {
  const std::string missing = std::string(DEMO_SETTINGS) + ".missing";
  // Set in this process for the child to inherit, and unset after the run so that later tests do
  // not see it.
  setenv("PCSCLITE_CSOCK_NAME", (missing + ".socket").c_str(), 1);  // no card service
  const Result r = webatm({"doctor"}, "", missing);
  unsetenv("PCSCLITE_CSOCK_NAME");
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_TRUE(has(r.out, "the form of each setting: ")) << r.out;
  EXPECT_TRUE(has(r.out, "pcscd")) << r.out;
  // A build with the tree's own extension identity says so first.
  EXPECT_EQ(r.out.rfind("note    development build: ", 0) == 0, DEVELOPMENT_BUILD != 0) << r.out;
  std::istringstream lines(r.out);
  int hints = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("        ", 0) != 0) continue;  // a hint under a problem
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      // Only words starting with a slash count as paths. Punctuation after them is cut off, so
      // "/a/b)," is looked up as "/a/b".
      if (word[0] != '/') continue;
      while (!word.empty() && (word.back() == ',' || word.back() == ')' || word.back() == ';')) word.pop_back();
      EXPECT_TRUE(std::filesystem::exists(word)) << word << " in: " << line;
      ++hints;
    }
  }
  // Without a single path the loop would have checked nothing and still passed.
  EXPECT_GE(hints, 1) << r.out;
}

}  // namespace
