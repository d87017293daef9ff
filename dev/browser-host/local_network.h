// The host's network: URL prefixes mapped to local directories. Requests
// under a mapped prefix are answered from the files; any other http(s)
// request gets a 404, so a test never reaches a real network.
#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

class LocalNetwork : public QNetworkAccessManager {
  Q_OBJECT
 public:
  explicit LocalNetwork(QObject* parent = nullptr);

  // False (with the reason) when the prefix is not an absolute URL or the
  // directory does not exist.
  bool addMapping(const QString& urlPrefix, const QString& directory, QString& error);

  // The local file that answers `url`, or an empty string.
  QString fileFor(const QUrl& url) const;

 signals:
  // An http(s) request that no mapping answers (it gets a 404).
  void missing(const QUrl& url);

 protected:
  QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;

 private:
  struct Mapping {
    QUrl prefix;       // scheme, host, port and a path ending in '/'
    QString directory;
  };
  QList<Mapping> mappings_;  // longest path first
};
