/*
 * Turns what happens in a page into printed lines and a single verdict. Dialogs are answered at
 * once, without a window, and every message goes through report(). Title changes, failed loads and
 * outside calls to fail() all meet in decide(), which stores the result and emits decided().
 */
#include "host_page.h"

#include <QWebFrame>
#include <cstdio>

HostPage::HostPage(QString label, QObject* parent) : QWebPage(parent), label_(std::move(label)) {
  connect(mainFrame(), &QWebFrame::titleChanged, this, &HostPage::titleChanged);
  connect(this, &QWebPage::loadFinished, this, &HostPage::loadFinished);
  // This signal carries the level, so script errors can be told from logs.
  connect(this, &QWebPage::consoleMessageReceived, this, &HostPage::consoleMessage);
}

void HostPage::report(const QString& line) const {
  const QByteArray text = (label_.isEmpty() ? line : label_ + ' ' + line).toUtf8();
  std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);  // keep order with what the plug-in writes
}

// Printed by consoleMessage(), which the engine calls right after this with the level.
void HostPage::javaScriptConsoleMessage(const QString&, int, const QString&) {}

void HostPage::consoleMessage(MessageSource, MessageLevel level, const QString& message, int lineNumber,
                              const QString& sourceID) {
  if (level == ErrorMessageLevel)
    report(QString("console error: %1 (%2:%3)").arg(message, sourceID).arg(lineNumber));
  else
    report("console: " + message);
}

void HostPage::javaScriptAlert(QWebFrame*, const QString& msg) { report("alert: " + msg); }

bool HostPage::javaScriptConfirm(QWebFrame*, const QString& msg) {
  // Nobody is there to click, so the script gets its answer at once and continues.
  report("confirm: " + msg + " -> yes");
  return true;
}

bool HostPage::javaScriptPrompt(QWebFrame*, const QString& msg, const QString& defaultValue, QString* result) {
  report("prompt: " + msg + " -> " + defaultValue);
  *result = defaultValue;
  return true;
}

void HostPage::titleChanged(const QString& title) {
  if (title == "PASS") {
    decide(Verdict::Pass, QString());
  } else if (title.startsWith("FAIL")) {
    // "FAIL: no card" becomes ": no card" and then "no card"; a bare "FAIL" leaves nothing and
    // gets the stock reason.
    QString why = title.mid(4).trimmed();
    if (why.startsWith(':')) why = why.mid(1).trimmed();
    decide(Verdict::Fail, why.isEmpty() ? QString("(no reason given)") : why);
  }
}

void HostPage::loadFinished(bool ok) {
  // A successful load decides nothing, since the verdict is left to the title.
  if (!ok) decide(Verdict::Fail, "page did not load: " + mainFrame()->requestedUrl().toString());
}

void HostPage::decide(Verdict v, const QString& reason) {
  if (verdict_ != Verdict::None) return;  // the first verdict counts
  // Both fields are set before the signal because the slot in PageRunner reads them straight away.
  verdict_ = v;
  reason_ = reason;
  emit decided();
}
