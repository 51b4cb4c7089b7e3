#pragma once

#include "models/json_read.h"

#include <QList>
#include <QString>

namespace zel {

enum class ZelUserLoginType { email, google, phone, unknown };

QString zelUserLoginTypeName(ZelUserLoginType type);
// The login type of a JSON "type": a text name or a numeric code, matched exactly.
ZelUserLoginType zelUserLoginTypeOf(const Json *value);

struct ZelUserLogin
{
    QString login;
    ZelUserLoginType type = ZelUserLoginType::unknown;

    static ZelUserLogin fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const ZelUserLogin &) const = default;
};

// A user as the server sends it.
struct ZelUser
{
    qint64 id = -1;
    qint64 saId = -1;
    QString login;
    QString status;
    QString nick = QStringLiteral("User");
    QString type;
    QList<ZelUserLogin> logins;

    static ZelUser fromJson(const Json &json);
    Json toJson() const;

    QString getEmail() const;
    QString getPhone() const;
    // A service account.
    bool isApi() const { return type == QLatin1String("api"); }
    bool operator==(const ZelUser &) const = default;
};

} // namespace zel
