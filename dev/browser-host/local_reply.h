// A network reply made on the spot from bytes in memory: the page sees an
// ordinary HTTP(S) answer although nothing went over the network.
#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>

class LocalReply : public QNetworkReply {
  Q_OBJECT
 public:
  LocalReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request, int httpStatus,
             const QByteArray& contentType, QByteArray body, QObject* parent);

  void abort() override;
  qint64 bytesAvailable() const override;
  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override;

 private:
  void deliver();

  QByteArray body_;
  qint64 offset_ = 0;
  bool aborted_ = false;
};
