/*
 * Plays a finished HTTP answer back to the engine through the usual QNetworkReply signals. The
 * constructor sets up headers, status and body, and a zero timer then runs deliver() from the
 * event loop. Reads take bytes from body_ and advance offset_, unless abort() has ended the reply
 * first.
 */
#include "local_reply.h"

#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <cstring>

LocalReply::LocalReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request, int httpStatus,
                       const QByteArray& contentType, QByteArray body, QObject* parent)
    : QNetworkReply(parent), body_(std::move(body)) {
  setOperation(op);
  setRequest(request);
  setUrl(request.url());
  setHeader(QNetworkRequest::ContentTypeHeader, contentType);
  setHeader(QNetworkRequest::ContentLengthHeader, body_.size());
  setRawHeader("Cache-Control", "no-store");
  setAttribute(QNetworkRequest::HttpStatusCodeAttribute, httpStatus);
  setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, httpStatus == 200 ? "OK" : "Not Found");
  if (httpStatus != 200) setError(QNetworkReply::ContentNotFoundError, "no local file for this URL");
  // Cleared only after Content-Length was set, so a HEAD answer still states the size of the file.
  if (op == QNetworkAccessManager::HeadOperation) body_.clear();
  open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  // The engine connects its slots after createRequest returns: answer later.
  QTimer::singleShot(0, this, &LocalReply::deliver);
}

void LocalReply::deliver() {
  // The timer still fires after abort(), which has already emitted finished().
  if (aborted_) return;
  emit metaDataChanged();
  if (!body_.isEmpty()) {
    emit downloadProgress(body_.size(), body_.size());
    emit readyRead();
  }
  if (error() != QNetworkReply::NoError) emit errorOccurred(error());
  // Set before the signal, so that slots see isFinished() as true.
  setFinished(true);
  emit finished();
}

void LocalReply::abort() {
  if (aborted_ || isFinished()) return;
  aborted_ = true;
  setError(QNetworkReply::OperationCanceledError, "aborted");
  setFinished(true);
  emit finished();
}

qint64 LocalReply::bytesAvailable() const {
  // The base class counts only what QIODevice itself holds; the unread rest of body_ must be
  // added.
  return (body_.size() - offset_) + QNetworkReply::bytesAvailable();
}

qint64 LocalReply::readData(char* data, qint64 maxSize) {
  // -1 tells the reader that no more will come, where 0 would mean nothing for now.
  if (offset_ >= body_.size()) return -1;
  const qint64 n = std::min<qint64>(maxSize, body_.size() - offset_);
  std::memcpy(data, body_.constData() + offset_, static_cast<size_t>(n));
  offset_ += n;
  return n;
}
