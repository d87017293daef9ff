// Opens one view per URL in this process and waits until every page has
// given its verdict, or the time runs out.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <memory>

#include "host_options.h"

class HostPage;
class LocalNetwork;
class QUrl;
class QWebView;

class PageRunner : public QObject {
  Q_OBJECT
 public:
  // Exit codes of the host.
  static constexpr int kPass = 0, kFail = 1, kTimeout = 2, kCannotRun = 3;

  PageRunner(const HostOptions& options, LocalNetwork* network);
  ~PageRunner() override;

  // Shows the views and loads the pages; the event loop ends with the verdict.
  void start();

 private:
  void pageDecided();
  void timedOut();
  void missing(const QUrl& url);
  void finish(int code);

  HostOptions options_;
  LocalNetwork* network_;
  QList<QWebView*> views_;
  QList<HostPage*> pages_;
  QTimer limit_;
  QElapsedTimer clock_;
  bool finished_ = false;
};
