#pragma once

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>

namespace zel {

using Json = nlohmann::ordered_json;

// Lets the client talk to servers whose JSON-RPC interface lacks a method: the
// method is retried through its REST twin, and the host is remembered so that
// later calls of that method go to REST at once.
class RestFallback
{
public:
    static RestFallback &instance();

    // The JSON-RPC operation gets the reasons the fallback handles itself.
    using RpcCall = std::function<QCoro::Task<Json>(QSet<QString> handledReasons)>;
    using RestCall = std::function<QCoro::Task<Json>()>;

    QCoro::Task<Json> call(QString method, RpcCall rpc, RestCall rest);

    void setHostGetter(std::function<QString()> getter) { m_host = std::move(getter); }
    bool knowsMissing(const QString &host, const QString &method) const;

    // Back to the state of a fresh process (tests).
    void resetForTest();

private:
    RestFallback();
    QCoro::Task<Json> viaRest(QString method, QString host, RestCall rest);

    QSet<QString> m_missing;
    std::function<QString()> m_host;
};

} // namespace zel
