#include "QtHttpTransport.h"
#include "async/Completion.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cmath>
#include <memory>

namespace zelmor {

namespace {

// What one request has gathered; shared by its reply's handlers and its cancellation hook.
struct Exchange {
    std::size_t maximumBodyBytes = 0;
    std::string body;
    double totalSeconds = 0;
    bool cancelled = false;
    bool tooLarge = false;
    bool overDeadline = false;
};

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

// Qt raises these for answers that did come whole: an error status (4xx, 5xx; 400 and 407 have codes
// of their own) and a redirect to another origin, which is not followed and so is itself the answer.
bool comesWithAWholeAnswer(QNetworkReply::NetworkError error)
{
    const bool content = error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError &&
                         error != QNetworkReply::ContentReSendError;
    const bool server = error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError;
    return content || server || error == QNetworkReply::ProtocolInvalidOperationError ||
           error == QNetworkReply::ProxyAuthenticationRequiredError || error == QNetworkReply::InsecureRedirectError;
}

// A body is there when bytes came or the headers announced one (a "Content-Length: 0" is an empty
// body), except where HTTP has none: 1xx, 204 and 304 answers and answers to HEAD.
bool hasBody(const QNetworkReply& reply, const Exchange& exchange)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status == 204 || status == 304 ||
        reply.request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray() == "HEAD")
        return false;
    return !exchange.body.empty() || reply.hasRawHeader("Content-Length") || reply.hasRawHeader("Transfer-Encoding");
}

// Qt takes a server's close part way through a body for its end at times, so a body of announced
// length is also counted. A compressed body has no length to count: Qt drops the field as it unpacks.
bool matchesAnnouncedLength(const QNetworkReply& reply, const std::string& body)
{
    bool known = false;
    const auto announced = reply.header(QNetworkRequest::ContentLengthHeader).toULongLong(&known);
    return !known || announced == body.size();
}

// A whole answer: its status line, its headers and all of its body. A body cut off by the server, or
// a server gone silent part way, is a failure like any other lost connection.
bool isComplete(const QNetworkReply& reply, const Exchange& exchange)
{
    const auto error = reply.error();
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() &&
           (error == QNetworkReply::NoError || comesWithAWholeAnswer(error)) &&
           (!hasBody(reply, exchange) || matchesAnnouncedLength(reply, exchange.body));
}

HttpResponse responseOf(const QNetworkReply& reply, Exchange& exchange)
{
    HttpResponse response;
    response.statusCode = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& [name, value] : reply.rawHeaderPairs())
        response.headers.push_back({name.toStdString(), value.toStdString()});
    if (hasBody(reply, exchange))
        response.body = std::move(exchange.body);
    return response;
}

// Reads what has arrived; a body beyond the request's limit aborts the reply.
void collect(QNetworkReply& reply, Exchange& exchange)
{
    const QByteArray chunk = reply.readAll();
    if (exchange.body.size() + std::size_t(chunk.size()) > exchange.maximumBodyBytes) {
        exchange.tooLarge = true;
        reply.abort();
        return;
    }
    exchange.body.append(chunk.constData(), std::size_t(chunk.size()));
}

std::exception_ptr failureOf(const QNetworkReply& reply, const Exchange& exchange)
{
    if (exchange.cancelled)
        return std::make_exception_ptr(CancellationError());
    if (exchange.tooLarge)
        return std::make_exception_ptr(HttpTransportError(
            HttpTransportError::Kind::responseTooLarge,
            "the answer is longer than " + std::to_string(exchange.maximumBodyBytes) + " bytes"));
    if (exchange.overDeadline)
        return std::make_exception_ptr(HttpTransportError(
            HttpTransportError::Kind::timedOut,
            "the answer took longer than " + std::to_string(std::lround(exchange.totalSeconds)) + " s in all"));
    if (reply.error() == QNetworkReply::NoError || comesWithAWholeAnswer(reply.error()))
        return std::make_exception_ptr(HttpTransportError(HttpTransportError::Kind::connectionLost,
                                                          "the connection closed before the whole answer came"));
    return std::make_exception_ptr(HttpTransportError(errorKind(reply.error()), reply.errorString().toStdString()));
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
    try {
        for (const auto& field : wireHeaderFields(request))
            networkRequest.setRawHeader(QByteArray::fromStdString(field.name), QByteArray::fromStdString(field.value));
    } catch (...) {
        completion.reject(std::current_exception());
        return;
    }
    const double timeoutSeconds = std::max(0.001, request.timeoutSeconds);
    networkRequest.setTransferTimeout(static_cast<int>(std::ceil(timeoutSeconds * 1000)));
    // Another origin would receive our headers, the install token among them: its redirect is the answer.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    const QByteArray method = QByteArray::fromStdString(request.method);
    QNetworkReply* reply = request.body
                               ? manager_.sendCustomRequest(networkRequest, method, QByteArray::fromStdString(*request.body))
                               : manager_.sendCustomRequest(networkRequest, method, static_cast<QIODevice*>(nullptr));
    auto exchange = std::make_shared<Exchange>();
    exchange->maximumBodyBytes = request.maximumResponseBytes;
    exchange->totalSeconds = timeoutSeconds * HttpRequest::totalTimeoutFactor;
    // Qt's time-out measures silence only: a server dripping a byte now and then would hold the
    // request for ever. The timer belongs to the reply and goes with it.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    deadline->setTimerType(Qt::CoarseTimer);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, exchange] {
        exchange->overDeadline = true;
        reply->abort();
    });
    deadline->start(std::chrono::milliseconds(std::llround(std::min(exchange->totalSeconds, 2e6) * 1000)));
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, exchange] {
        bool known = false;
        const auto announced = reply->header(QNetworkRequest::ContentLengthHeader).toULongLong(&known);
        if (known && announced > exchange->maximumBodyBytes) {
            exchange->tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, exchange] { collect(*reply, *exchange); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, completion, exchange]() mutable {
        reply->deleteLater();
        if (reply->isReadable())
            collect(*reply, *exchange);
        if (!exchange->cancelled && !exchange->tooLarge && !exchange->overDeadline && isComplete(*reply, *exchange))
            completion.resolve(responseOf(*reply, *exchange));  // an error status is still an answer
        else
            completion.reject(failureOf(*reply, *exchange));
    });
    completion.onCancel([guard = QPointer<QNetworkReply>(reply), exchange] {
        exchange->cancelled = true;
        if (guard)
            guard->abort();
    });
}

}  // namespace zelmor
