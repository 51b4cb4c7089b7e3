/*
 * Holds the rules by which a test makes chosen requests fail or wait, and hides secrets in headers
 * and parameters. fromJson checks a rule; take and takeUpgrade then walk m_rules in order, and the
 * first match with no skips left is returned and counted down by consume. Refusals of the realtime
 * socket are kept apart from the rules, as a status and a count.
 */
#include "fault_control.h"

namespace zeldev {

namespace {
const char *const kModes[] = {"stall", "status", "rpcError", "cut",  "stallBody", "malformed",
                              "delay", "late",   "slow",     "hold", "endless",   "samePage"};
const char *const kSecretKeys[] = {"tmpsid", "confirmToken", "pushToken", "pushTokenVoip",
                                   "token",  "sid",          "password"};
// Written in lower case and compared exactly, so header names have to arrive in lower case to be
// recognised.
const char *const kSecretHeaders[] = {"authorization", "cookie", "sec-websocket-protocol",
                                      "proxy-authorization"};

// The matching rule at i, once its skips are used up: a rule of a limited
// number of times goes with its last one.
std::optional<FaultRule> consume(QList<FaultRule> &rules, qsizetype i)
{
    // With skip 2 and times 1, the first two matching requests pass untouched, the third gets the
    // fault, and the rule is gone for the fourth.
    FaultRule &rule = rules[i];
    if (rule.skip > 0) {
        --rule.skip;
        return std::nullopt;
    }
    // Copied before the removal below, which would leave the reference pointing at an element no
    // longer there. A times of zero or less is never counted down, so such a rule stays until
    // reset.
    FaultRule taken = rule;
    if (rule.times > 0 && --rule.times == 0)
        rules.removeAt(i);
    return taken;
}
} // namespace

// Returns nullopt with error set when the rule is refused. An optional field of the wrong type is
// not refused: it counts as absent and keeps its default.
std::optional<FaultRule> FaultRule::fromJson(const Json &json, QString *error)
{
    if (!json.is_object() || !json.contains("match") || !json["match"].is_string() ||
        !json.contains("mode") || !json["mode"].is_string()) {
        *error = QStringLiteral("a fault needs the texts \"match\" and \"mode\"");
        return std::nullopt;
    }
    FaultRule rule;
    rule.match = QString::fromStdString(json["match"].get<std::string>());
    rule.mode = QString::fromStdString(json["mode"].get<std::string>());
    bool known = false;
    for (const char *m : kModes)
        known = known || rule.mode == QLatin1String(m);
    if (!known || rule.match.isEmpty()) {
        *error = QStringLiteral("unknown fault mode or empty match");
        return std::nullopt;
    }
    auto intOf = [&](const char *key, int fallback) {
        return json.contains(key) && json[key].is_number_integer() ? json[key].get<int>()
                                                                   : fallback;
    };
    auto textOf = [&](const char *key) {
        return json.contains(key) && json[key].is_string()
                   ? QString::fromStdString(json[key].get<std::string>())
                   : QString();
    };
    // The default depends on the mode: 500 for "status", 200 for the others.
    rule.status = intOf("status", rule.mode == QLatin1String("status") ? 500 : 200);
    // Held between 0 and two minutes: 150000 becomes 120000, and -5 becomes 0.
    rule.delayMs = std::clamp(intOf("delayMs", 0), 0, 120000);
    rule.times = intOf("times", -1);
    // Read as 64 bits here, since intOf would narrow the number to int.
    if (json.contains("bytesPerSecond") && json["bytesPerSecond"].is_number_integer())
        rule.bytesPerSecond = std::max<qint64>(0, json["bytesPerSecond"].get<qint64>());
    if (rule.mode == QLatin1String("slow") && rule.bytesPerSecond <= 0) {
        *error = QStringLiteral("a slow answer needs bytesPerSecond");
        return std::nullopt;
    }
    if (json.contains("contentLength") && json["contentLength"].is_number_integer())
        rule.contentLength = std::max<qint64>(0, json["contentLength"].get<qint64>());
    rule.skip = std::max(0, intOf("skip", 0));
    rule.reason = textOf("reason");
    rule.message = textOf("message");
    rule.body = textOf("body").toUtf8();
    // Bytes that no JSON text can carry (a body invalid in its charset).
    if (json.contains("bodyBase64") && json["bodyBase64"].is_string())
        rule.body = QByteArray::fromBase64(textOf("bodyBase64").toLatin1());
    rule.contentType = textOf("contentType").toUtf8();
    rule.location = textOf("location").toUtf8();
    if (rule.status < 100 || rule.status > 599) {
        *error = QStringLiteral("status out of range");
        return std::nullopt;
    }
    return rule;
}

// Only "delay" and "hold" rules apply to a socket handshake, and a "*" rule is passed over so that
// one meant for ordinary requests does not catch the socket as well.
std::optional<FaultRule> FaultControl::takeUpgrade(const QString &httpKey)
{
    for (qsizetype i = 0; i < m_rules.size(); ++i) {
        FaultRule &rule = m_rules[i];
        if (rule.match == QLatin1String("*") ||
            (rule.mode != QLatin1String("delay") && rule.mode != QLatin1String("hold")))
            continue;
        // The key is a word, a space and the rest, so for "GET /ws" both the rule "GET /w" and the
        // rule "/ws" match by prefix.
        if (!httpKey.startsWith(rule.match) &&
            !httpKey.section(QLatin1Char(' '), 1).startsWith(rule.match))
            continue;
        // A rule still using up its skips yields nothing and the walk goes on, so one request can
        // lower the skip of several rules. The index stays valid because consume removes a rule
        // only when it also returns one.
        if (std::optional<FaultRule> taken = consume(m_rules, i))
            return taken;
    }
    return std::nullopt;
}

std::optional<FaultRule> FaultControl::take(const QString &rpcMethod, const QString &httpKey,
                                            bool batchItem)
{
    for (qsizetype i = 0; i < m_rules.size(); ++i) {
        FaultRule &rule = m_rules[i];
        // An item inside a batch has no HTTP answer of its own to cut or delay, so only "rpcError"
        // rules can reach it, and "*" does not.
        if (batchItem && rule.mode != QLatin1String("rpcError"))
            continue;
        bool hit = rule.match == QLatin1String("*") && !batchItem;
        // With a method name the match is exact and the HTTP key is ignored; prefixes count only
        // for requests without one.
        if (!rpcMethod.isEmpty())
            hit = hit || rule.match == rpcMethod;
        else if (!httpKey.isEmpty())
            hit = hit || httpKey.startsWith(rule.match) ||
                  httpKey.section(QLatin1Char(' '), 1).startsWith(rule.match);
        if (!hit)
            continue;
        if (std::optional<FaultRule> taken = consume(m_rules, i))
            return taken;
    }
    return std::nullopt;
}

void FaultControl::reset()
{
    m_rules.clear();
    m_recorded.clear();
    m_refuseStatus = 0;
    m_refuseTimes = 0;
}

int FaultControl::takeSocketRefusal()
{
    // A status of 0 means that no refusal is set. A negative count refuses without end, while
    // status 503 with count 2 gives 503 twice and then 0.
    if (m_refuseStatus == 0 || m_refuseTimes == 0)
        return 0;
    const int status = m_refuseStatus;
    if (m_refuseTimes > 0 && --m_refuseTimes == 0)
        m_refuseStatus = 0;
    return status;
}

Json FaultControl::redactHeaders(const QList<QPair<QByteArray, QByteArray>> &headers)
{
    Json out = Json::object();
    for (const auto &h : headers) {
        bool secret = false;
        for (const char *s : kSecretHeaders)
            secret = secret || h.first == s;
        // The result is keyed by name, so of a repeated header only the last value is kept.
        out[h.first.toStdString()] = secret ? std::string("[redacted]") : h.second.toStdString();
    }
    return out;
}

Json FaultControl::redactParams(const Json &params)
{
    if (!params.is_object())
        return params;
    // Works on a copy, so the caller's parameters keep their real values.
    Json out = params;
    for (auto it = out.begin(); it != out.end(); ++it) {
        for (const char *s : kSecretKeys) {
            if (it.key() == s)
                it.value() = "[redacted]";
        }
        // The calls of a batch sit in "list", each with its own params, so these are redacted by
        // the same function, to any depth of nesting.
        if (it.key() == "list" && it.value().is_array()) {
            for (Json &item : it.value()) {
                if (item.is_object() && item.contains("params"))
                    item["params"] = redactParams(item["params"]);
            }
        }
    }
    return out;
}

} // namespace zeldev
