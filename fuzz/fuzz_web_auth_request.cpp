// The loopback sign-in server's reading of a request: the request line and
// the host header of the input, split the way an HTTP head is, decide
// whether it is the sign-in callback.
#include "fuzz_support.h"
#include "screens/auth/web_auth_server.h"

#include <QByteArray>
#include <QList>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zelfuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > size_t(zel::WebAuthServer::kMaxRequestBytes))
        return 0;
    const QByteArray head(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    QByteArray host;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "host")
            host = line.mid(colon + 1).trimmed();
    }
    for (const quint16 port : {quint16(4321), quint16(59999)})
        (void)zel::WebAuthServer::isCallback(requestLine.value(0), requestLine.value(1), host,
                                             port);
    return 0;
}
