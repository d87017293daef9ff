/*
 * Runs the pages side by side and turns their verdicts into the exit status. start() builds a view
 * and a HostPage for each URL. Every decided() signal leads to pageDecided(), which looks over
 * pages_ and calls finish() when none is undecided. The time limit is the other way into finish(),
 * while missing() turns a 404 for a page itself into a failure of that page.
 */
#include "page_runner.h"

#include <QApplication>
#include <QUrl>
#include <QWebFrame>
#include <QWebSettings>
#include <QWebView>
#include <cstdio>

#include "host_page.h"
#include "local_network.h"

PageRunner::PageRunner(const HostOptions& options, LocalNetwork* network) : options_(options), network_(network) {
  limit_.setSingleShot(true);
  connect(&limit_, &QTimer::timeout, this, &PageRunner::timedOut);
  connect(network_, &LocalNetwork::missing, this, &PageRunner::missing);
}

// The views have no parent, so they are deleted here, and each takes its page along as its child.
// The network is only borrowed and must outlive the runner.
PageRunner::~PageRunner() { qDeleteAll(views_); }

void PageRunner::start() {
  clock_.start();
  QWebSettings* global = QWebSettings::globalSettings();
  global->setAttribute(QWebSettings::PluginsEnabled, true);
  global->setAttribute(QWebSettings::JavascriptEnabled, true);
  global->setAttribute(QWebSettings::DeveloperExtrasEnabled, false);

  const bool several = options_.urls.size() > 1;
  for (int i = 0; i < options_.urls.size(); ++i) {
    auto* view = new QWebView;
    auto* page = new HostPage(several ? QString("[%1]").arg(i + 1) : QString(), view);
    page->setNetworkAccessManager(network_);
    view->setPage(page);
    view->resize(options_.width, options_.height);
    view->move(i * 40, i * 40);
    view->setWindowTitle(QString("browser-host %1").arg(i + 1));
    connect(page, &HostPage::decided, this, &PageRunner::pageDecided);
    views_ << view;
    // The page is listed before load(), so missing() can find it if the request is made during
    // that call.
    pages_ << page;
    view->show();
    view->load(QUrl::fromUserInput(options_.urls[i]));
  }
  // QTimer counts in milliseconds. With 0 the timer is not started and the run has no limit.
  if (options_.timeoutSeconds > 0) limit_.start(options_.timeoutSeconds * 1000);
}

void PageRunner::pageDecided() {
  // sender() names the page only when this slot is run by a signal; a direct call would return at
  // the next line.
  auto* page = qobject_cast<HostPage*>(sender());
  if (page == nullptr) return;
  if (page->verdict() == HostPage::Verdict::Pass)
    page->report("PASS");
  else
    page->report("FAIL: " + page->reason());
  for (const HostPage* p : pages_)
    if (p->verdict() == HostPage::Verdict::None) return;
  bool failed = false;
  for (const HostPage* p : pages_) failed = failed || p->verdict() == HostPage::Verdict::Fail;
  finish(failed ? kFail : kPass);
}

void PageRunner::missing(const QUrl& url) {
  const auto bare = [](const QUrl& u) { return u.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment); };
  bool mainDocument = false;
  for (HostPage* p : pages_) {
    // The fragment is not part of a request, so a page opened as ".../a.html#top" must still match
    // ".../a.html". An address that matches no page belongs to something a page loads, and is only
    // printed.
    if (bare(p->mainFrame()->requestedUrl()) != bare(url)) continue;
    mainDocument = true;
    p->fail("no local file for the page " + url.toString());
  }
  if (!mainDocument) std::fprintf(stdout, "browser-host: 404 %s\n", url.toString().toUtf8().constData());
  std::fflush(stdout);
}

void PageRunner::timedOut() {
  for (const HostPage* p : pages_)
    if (p->verdict() == HostPage::Verdict::None)
      p->report(QString("TIMEOUT: no verdict after %1 s from %2")
                    .arg(options_.timeoutSeconds)
                    .arg(p->mainFrame()->url().toString()));
  // One undecided page is enough for status 2, even if another has already failed.
  finish(kTimeout);
}

void PageRunner::finish(int code) {
  // The first code stands; later calls neither print nor change it.
  if (finished_) return;
  finished_ = true;
  limit_.stop();
  std::fprintf(stdout, "browser-host: done in %lld ms, exit %d\n", static_cast<long long>(clock_.elapsed()), code);
  std::fflush(stdout);
  // Queued: a verdict can come while start() runs, before the event loop does.
  QMetaObject::invokeMethod(qApp, [code] { QApplication::exit(code); }, Qt::QueuedConnection);
}
