/*
 * Turns argv into a HostOptions value and supplies the help text. parseHostOptions() walks the
 * arguments once, from left to right, and lets takeValue() recognise each option that carries a
 * value, in either of its two spellings. The walk ends at the first mistake or help request, so
 * later arguments are not looked at. An empty result therefore means either help or an error, and
 * the caller has to test the help flag first.
 */
#include "host_options.h"

#include <cstring>

// The defaults quoted here repeat the initialisers of HostOptions, and the exit statuses repeat
// the constants of PageRunner, so a change there needs one here.
const char* hostUsage() {
  return "usage: browser-host [options] URL [URL]\n"
         "Opens each URL in its own view of one QtWebKit process, prints the pages'\n"
         "console messages and alerts, and exits with their verdict: a page says\n"
         "PASS or FAIL by setting its title to \"PASS\" or \"FAIL: reason\".\n"
         "\n"
         "  --url URL             a page to open (also as a plain argument; may repeat)\n"
         "  --map PREFIX=DIR      answer URLs under PREFIX (e.g. https://bank.example/)\n"
         "                        from the files of DIR; other http(s) URLs get 404\n"
         "  --plugin-dir DIR      where QtWebKit looks for NPAPI plug-ins (may repeat)\n"
         "  --timeout SECONDS     give up after this long (default 30; 0: never)\n"
         "  --size WxH            view size (default 800x600)\n"
         "  --help                this text\n"
         "\n"
         "Exit status: 0 every page passed, 1 a page failed or did not load,\n"
         "2 time limit reached, 3 bad arguments or no X display.\n"
         "Needs an X server: run under xvfb-run -a when DISPLAY is not set.\n";
}

namespace {

// Returns true when argv[i] is the named option, even if its value is missing; only a non-empty
// error tells the two apart. The caller must pass in an empty error.
bool takeValue(int argc, char** argv, int& i, const char* name, QString& out, QString& error) {
  const size_t n = std::strlen(name);
  const char* arg = argv[i];
  if (std::strncmp(arg, name, n) != 0) return false;
  if (arg[n] == '=') {
    out = QString::fromLocal8Bit(arg + n + 1);
    return true;
  }
  // More characters after the name mean another option: "--urls" is not "--url".
  if (arg[n] != '\0') return false;
  if (i + 1 >= argc) {
    error = QString("%1 needs a value").arg(name);
    out.clear();
    return true;
  }
  // Moving i on makes the caller's loop skip the value.
  out = QString::fromLocal8Bit(argv[++i]);
  return true;
}

}  // namespace

std::optional<HostOptions> parseHostOptions(int argc, char** argv, QString& error, bool& help) {
  HostOptions o;
  help = false;
  for (int i = 1; i < argc; ++i) {
    QString v;
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg == "--help" || arg == "-h") {
      help = true;
      return std::nullopt;
    }
    if (takeValue(argc, argv, i, "--url", v, error)) {
      if (!error.isEmpty()) return std::nullopt;
      o.urls << v;
    } else if (takeValue(argc, argv, i, "--map", v, error)) {
      if (!error.isEmpty()) return std::nullopt;
      // The prefix itself holds "://", so split at the last '='.
      const int eq = v.lastIndexOf('=');
      // lastIndexOf gives -1 without a '=' and 0 for an empty prefix; the second test refuses an
      // empty directory.
      if (eq <= 0 || eq == v.size() - 1) {
        error = "--map wants PREFIX=DIR, got " + v;
        return std::nullopt;
      }
      o.maps.append({v.left(eq), v.mid(eq + 1)});
    } else if (takeValue(argc, argv, i, "--plugin-dir", v, error)) {
      if (!error.isEmpty()) return std::nullopt;
      o.pluginDirs << v;
    } else if (takeValue(argc, argv, i, "--timeout", v, error)) {
      if (!error.isEmpty()) return std::nullopt;
      bool ok = false;
      o.timeoutSeconds = v.toInt(&ok);
      if (!ok || o.timeoutSeconds < 0) {
        error = "--timeout wants a number of seconds, got " + v;
        return std::nullopt;
      }
    } else if (takeValue(argc, argv, i, "--size", v, error)) {
      if (!error.isEmpty()) return std::nullopt;
      const QStringList wh = v.split('x');
      bool okW = false, okH = false;
      // With other than two parts, as in "800", both flags stay false and the check below refuses
      // the value.
      if (wh.size() == 2) {
        o.width = wh[0].toInt(&okW);
        o.height = wh[1].toInt(&okH);
      }
      if (!okW || !okH || o.width <= 0 || o.height <= 0) {
        error = "--size wants WxH, got " + v;
        return std::nullopt;
      }
    } else if (arg.startsWith("--")) {
      error = "unknown option " + arg;
      return std::nullopt;
    } else {
      o.urls << arg;
    }
  }
  if (o.urls.isEmpty()) {
    error = "no URL given";
    return std::nullopt;
  }
  return o;
}
