#include "QtHttpTransport.h"
#include "async/Completion.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <cmath>
#include <memory>

namespace zelmor {

namespace {

HttpTransportError::Kind errorKind(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:  // only our transfer time-out aborts on its own
        return HttpTransportError::Kind::timedOut;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return HttpTransportError::Kind::cannotConnect;
    case QNetworkReply::RemoteHostClosedError:
        return HttpTransportError::Kind::connectionLost;
    case QNetworkReply::ProtocolUnknownError:
        return HttpTransportError::Kind::invalidUrl;
    default:
        return HttpTransportError::Kind::other;
    }
}

HttpResponse responseOf(QNetworkReply& reply)
{
    HttpResponse response;
    response.statusCode = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& [name, value] : reply.rawHeaderPairs())
        response.headers.push_back({name.toStdString(), value.toStdString()});
    const QByteArray body = reply.readAll();
    response.body.assign(body.constData(), static_cast<std::size_t>(body.size()));
    return response;
}

}  // namespace

Task<HttpResponse> QtHttpTransport::send(HttpRequest request)
{
    co_return co_await suspendUntil<HttpResponse>(
        [this, &request](Completion<HttpResponse> completion) { start(request, std::move(completion)); });
}

void QtHttpTransport::start(const HttpRequest& request, Completion<HttpResponse> completion)
{
    const QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        completion.reject(std::make_exception_ptr(
            HttpTransportError(HttpTransportError::Kind::invalidUrl, "invalid URL: " + request.url)));
        return;
    }
    QNetworkRequest networkRequest(url);
    for (const auto& header : request.headers)
        networkRequest.setRawHeader(QByteArray::fromStdString(header.name), QByteArray::fromStdString(header.value));
    networkRequest.setTransferTimeout(static_cast<int>(std::ceil(std::max(0.001, request.timeoutSeconds) * 1000)));

    QNetworkReply* reply = manager_.sendCustomRequest(
        networkRequest, QByteArray::fromStdString(request.method), QByteArray::fromStdString(request.body));
    auto cancelled = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, completion, cancelled]() mutable {
        reply->deleteLater();
        const auto error = reply->error();
        const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        if (*cancelled)
            completion.reject(std::make_exception_ptr(CancellationError()));
        else if (answered)
            completion.resolve(responseOf(*reply));  // an error status is still an answer
        else
            completion.reject(std::make_exception_ptr(
                HttpTransportError(errorKind(error), reply->errorString().toStdString())));
    });
    completion.onCancel([guard = QPointer<QNetworkReply>(reply), cancelled] {
        *cancelled = true;
        if (guard)
            guard->abort();
    });
}

}  // namespace zelmor
