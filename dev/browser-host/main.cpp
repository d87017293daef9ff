// browser-host: runs test pages in QtWebKit with our NPAPI module and turns
// the page's title into an exit status. See hostUsage() for the options.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <cstdio>
#include <cstdlib>

#include "host_options.h"
#include "local_network.h"
#include "page_runner.h"

int main(int argc, char** argv) {
  QString error;
  bool help = false;
  const auto options = parseHostOptions(argc, argv, error, help);
  if (help) {
    std::fputs(hostUsage(), stdout);
    return 0;
  }
  if (!options) {
    std::fprintf(stderr, "browser-host: %s\n%s", error.toLocal8Bit().constData(), hostUsage());
    return PageRunner::kCannotRun;
  }

  // The engine reads the plug-in path once, when it first lists plug-ins.
  if (!options->pluginDirs.isEmpty()) {
    QStringList dirs;
    for (const QString& d : options->pluginDirs) dirs << QDir(d).absolutePath();
    qputenv("QTWEBKIT_PLUGIN_PATH", dirs.join(':').toLocal8Bit());
  }
  // The offscreen platform crashes inside the engine; plug-ins want X.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  if (qgetenv("QT_QPA_PLATFORM") == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::fputs("browser-host: no X display (set DISPLAY, or run under xvfb-run -a)\n", stderr);
    return PageRunner::kCannotRun;
  }

  QApplication app(argc, argv);
  LocalNetwork network;
  for (const auto& [prefix, dir] : options->maps) {
    if (!network.addMapping(prefix, dir, error)) {
      std::fprintf(stderr, "browser-host: --map: %s\n", error.toLocal8Bit().constData());
      return PageRunner::kCannotRun;
    }
  }
  PageRunner runner(*options, &network);
  runner.start();
  return app.exec();
}
