/*
 * Converts users and their logins between JSON and the model, and picks contact details out of the
 * login list. Login types arrive as words or numeric codes but are written back as words, so
 * output can differ in form from the input. Absent user fields take defaults, while a malformed
 * login list throws.
 */
#include "models/zel_user.h"

namespace zel {

QString zelUserLoginTypeName(ZelUserLoginType type)
{
    switch (type) {
    case ZelUserLoginType::email:
        return QStringLiteral("email");
    case ZelUserLoginType::google:
        return QStringLiteral("google");
    case ZelUserLoginType::phone:
        return QStringLiteral("phone");
    case ZelUserLoginType::unknown:
        break;
    }
    // Reached by `unknown` and by a value outside the enum.
    return QStringLiteral("unknown");
}

ZelUserLoginType zelUserLoginTypeOf(const Json *value)
{
    if (value == nullptr)
        return ZelUserLoginType::unknown;
    // A text holding digits never matches a numeric code, and a double is no code.
    if (value->is_string()) {
        // Matching is case-sensitive, and two different words lead to `email`. Writing such a
        // login back yields "email", whichever word came in.
        const std::string &s = value->get_ref<const std::string &>();
        if (s == "google")
            return ZelUserLoginType::google;
        if (s == "vantrel" || s == "email")
            return ZelUserLoginType::email;
        if (s == "phone")
            return ZelUserLoginType::phone;
        return ZelUserLoginType::unknown;
    }
    if (value->is_number_integer()) {
        // Code 7 therefore becomes `email` and is written back as the text "email". Codes not
        // listed, and values that are neither text nor integer, end as `unknown`.
        switch (value->get<qint64>()) {
        case 2:
            return ZelUserLoginType::google;
        case 7:
            return ZelUserLoginType::email;
        case 6:
            return ZelUserLoginType::phone;
        default:
            break;
        }
    }
    return ZelUserLoginType::unknown;
}

ZelUserLogin ZelUserLogin::fromJson(const Json &json)
{
    ZelUserLogin l;
    l.login = jr::strictText(json, "login", {}, "ZelUserLogin");
    l.type = zelUserLoginTypeOf(jr::find(json, "type"));
    return l;
}

Json ZelUserLogin::toJson() const
{
    return Json{{"login", login.toStdString()}, {"type", zelUserLoginTypeName(type).toStdString()}};
}

ZelUser ZelUser::fromJson(const Json &json)
{
    static constexpr const char *model = "ZelUser";
    ZelUser u;
    u.id = jr::strictInt(json, "id", -1, model);
    u.saId = jr::strictInt(json, "saId", -1, model);
    u.login = jr::strictText(json, "login", {}, model);
    u.status = jr::strictText(json, "status", {}, model);
    u.nick = jr::strictText(json, "nick", QStringLiteral("User"), model);
    u.type = jr::strictText(json, "type", {}, model);
    // A missing list leaves `logins` empty. A list that is not an array, or one item in it that is
    // not an object, throws and discards the whole user.
    if (const Json *logins = jr::find(json, "logins"); !jr::isMissing(logins)) {
        if (!logins->is_array())
            throw ModelTypeError(QString::fromLatin1(model), QStringLiteral("logins"),
                                 QStringLiteral("List"), jr::typeName(*logins));
        for (const Json &item : *logins) {
            if (!item.is_object())
                throw ModelTypeError(QString::fromLatin1(model), QStringLiteral("logins"),
                                     QStringLiteral("Map"), jr::typeName(item));
            u.logins.append(ZelUserLogin::fromJson(item));
        }
    }
    return u;
}

Json ZelUser::toJson() const
{
    // Starting from an explicit array makes a user without logins write "[]" rather than null.
    Json list = Json::array();
    for (const ZelUserLogin &l : logins)
        list.push_back(l.toJson());
    return Json{{"id", id},
                {"saId", saId},
                {"login", login.toStdString()},
                {"status", status.toStdString()},
                {"nick", nick.toStdString()},
                {"type", type.toStdString()},
                {"logins", list}};
}

// Google logins count as email addresses too. List order decides, not type: with a google login
// first and an email login second, the google one is returned. Without either the result is empty,
// and the user's own `login` field is not consulted.
QString ZelUser::getEmail() const
{
    for (const ZelUserLogin &l : logins) {
        if (l.type == ZelUserLoginType::google || l.type == ZelUserLoginType::email)
            return l.login;
    }
    return {};
}

// Returns the first phone login in list order, or empty text when there is none.
QString ZelUser::getPhone() const
{
    for (const ZelUserLogin &l : logins) {
        if (l.type == ZelUserLoginType::phone)
            return l.login;
    }
    return {};
}

} // namespace zel
