/*
 * Answers http and https requests from local directories. addMapping() normalises each prefix and
 * keeps the list sorted, fileFor() turns a URL into a file path with that list, and
 * createRequest() wraps the file's bytes, or a 404, in a LocalReply. Other schemes go on to the
 * base class.
 */
#include "local_network.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkRequest>
#include <algorithm>

#include "local_reply.h"

namespace {

// Chosen by the last suffix alone, in any case; an unknown or missing suffix is served as plain
// text.
QByteArray contentTypeOf(const QString& path) {
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == "html" || ext == "htm") return "text/html; charset=utf-8";
  if (ext == "js") return "application/javascript; charset=utf-8";
  if (ext == "css") return "text/css; charset=utf-8";
  if (ext == "json") return "application/json; charset=utf-8";
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "svg") return "image/svg+xml";
  return "text/plain; charset=utf-8";
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
  // QUrl keeps hosts in lower case already; ports compare with the scheme default.
  const int defaultPort = a.scheme() == "https" ? 443 : 80;
  return a.scheme() == b.scheme() && a.host() == b.host() && a.port(defaultPort) == b.port(defaultPort);
}

}  // namespace

LocalNetwork::LocalNetwork(QObject* parent) : QNetworkAccessManager(parent) {}

bool LocalNetwork::addMapping(const QString& urlPrefix, const QString& directory, QString& error) {
  QUrl prefix(urlPrefix, QUrl::StrictMode);
  if (!prefix.isValid() || prefix.scheme().isEmpty() || prefix.host().isEmpty()) {
    error = "not an absolute URL: " + urlPrefix;
    return false;
  }
  const QFileInfo dir(directory);
  if (!dir.isDir()) {
    error = "not a directory: " + directory;
    return false;
  }
  QString path = prefix.path();
  // The closing slash makes prefixes match whole path segments: "/app/" does not cover "/apple".
  if (!path.endsWith('/')) path += '/';
  prefix.setPath(path);
  prefix.setQuery(QString());
  prefix.setFragment(QString());
  mappings_.append({prefix, dir.absoluteFilePath()});
  // fileFor() stops at the first prefix that fits, so "/app/img/" must come before "/app/". Equal
  // lengths keep the order in which they were added.
  std::stable_sort(mappings_.begin(), mappings_.end(),
                   [](const Mapping& x, const Mapping& y) { return x.prefix.path().size() > y.prefix.path().size(); });
  return true;
}

QString LocalNetwork::fileFor(const QUrl& url) const {
  const QString path = url.path(QUrl::FullyDecoded);
  for (const Mapping& m : mappings_) {
    if (!sameOrigin(url, m.prefix)) continue;
    const QString base = m.prefix.path(QUrl::FullyDecoded);
    QString rest;
    if (path.startsWith(base)) {
      rest = path.mid(base.size());
    } else if (path + '/' == base) {
      rest.clear();  // "https://host/dir" for the prefix ".../dir/"
    } else {
      continue;
    }
    // Only files inside the mapped directory.
    const QStringList parts = rest.split('/');
    // The path was decoded above, so "%2E%2E" is already ".." when it is compared here.
    if (parts.contains("..") || rest.contains('\\')) return {};
    QString file = m.directory + '/' + rest;
    if (rest.isEmpty() || rest.endsWith('/') || QFileInfo(file).isDir()) file = QDir(file).filePath("index.html");
    return QFileInfo(file).isFile() ? file : QString();
  }
  return {};
}

QNetworkReply* LocalNetwork::createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) {
  const QString scheme = request.url().scheme();
  if (scheme != "http" && scheme != "https") return QNetworkAccessManager::createRequest(op, request, outgoingData);

  const QString file = fileFor(request.url());
  if (!file.isEmpty()) {
    QFile f(file);
    if (f.open(QIODevice::ReadOnly)) return new LocalReply(op, request, 200, contentTypeOf(file), f.readAll(), this);
  }
  // Also reached when the file was found but could not be opened.
  emit missing(request.url());
  return new LocalReply(op, request, 404, "text/plain; charset=utf-8",
                        "404: " + request.url().toString().toUtf8() + " is not mapped to a local file\n", this);
}
