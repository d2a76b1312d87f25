#pragma once

#include "async/Completion.h"
#include "platform/http/HttpTransport.h"

#include <QNetworkAccessManager>

namespace zelmor {

// HTTP over QtNetwork on the Qt event loop of the thread that owns it.
class QtHttpTransport final : public HttpTransport {
public:
    Task<HttpResponse> send(HttpRequest request) override;

private:
    void start(const HttpRequest& request, Completion<HttpResponse> completion);

    QNetworkAccessManager manager_;
};

}  // namespace zelmor
