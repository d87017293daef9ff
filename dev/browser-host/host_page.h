// A web page that reports what its script says (console, alert, confirm,
// prompt) on standard output and announces its verdict, read from the title.
#pragma once

#include <QString>
#include <QWebPage>

class HostPage : public QWebPage {
  Q_OBJECT
 public:
  enum class Verdict { None, Pass, Fail };

  // `label` starts each printed line; empty when only one page runs.
  HostPage(QString label, QObject* parent);

  Verdict verdict() const { return verdict_; }
  const QString& reason() const { return reason_; }
  void fail(const QString& reason) { decide(Verdict::Fail, reason); }
  // Prints one line with this page's label.
  void report(const QString& line) const;

 signals:
  void decided();

 protected:
  void javaScriptConsoleMessage(const QString& message, int lineNumber, const QString& sourceID) override;
  void javaScriptAlert(QWebFrame* frame, const QString& msg) override;
  bool javaScriptConfirm(QWebFrame* frame, const QString& msg) override;
  bool javaScriptPrompt(QWebFrame* frame, const QString& msg, const QString& defaultValue, QString* result) override;

 private:
  void consoleMessage(MessageSource source, MessageLevel level, const QString& message, int lineNumber,
                      const QString& sourceID);
  void titleChanged(const QString& title);
  void loadFinished(bool ok);
  void decide(Verdict v, const QString& reason);

  QString label_;
  Verdict verdict_ = Verdict::None;
  QString reason_;
};
