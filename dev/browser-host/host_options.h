// Command line of browser-host.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

struct HostOptions {
  QStringList urls;                          // one view per URL
  QList<QPair<QString, QString>> maps;       // URL prefix -> local directory
  QStringList pluginDirs;
  int timeoutSeconds = 30;                   // 0: wait for ever
  int width = 800;
  int height = 600;
};

// Reads argv before QApplication exists (the plug-in path must be set first).
// On a usage error returns nothing and sets `error`; `--help` sets `help`.
std::optional<HostOptions> parseHostOptions(int argc, char** argv, QString& error, bool& help);

const char* hostUsage();
