/*
 * Defines the records that carry a route's parameters through the text of its location. A record
 * derived from NavSerializable is turned into a map by toMap when a location is written, and its
 * static fromMap rebuilds it from the map of a parsed one. Objects themselves never travel this
 * way, so whatever a screen needs from its query has to be expressible as text.
 */
#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace zel {

// The query parameters of a location, decoded to text.
using QueryMap = QMap<QString, QString>;

// A route's parameters that travel as text in the location's query.
struct NavSerializable
{
    virtual ~NavSerializable() = default;
    // The map is sorted by key, so a location written by walking it lists the parameters in key
    // order, whatever the order of the fields.
    virtual QueryMap toMap() const = 0;
};

struct NavHomeQ : NavSerializable
{
    // An unset tab is written as an empty text, so the key is in the map either way.
    std::optional<QString> tab;

    NavHomeQ(std::optional<QString> tab = std::nullopt)
        : tab(std::move(tab))
    {}
    static NavHomeQ fromMap(const QueryMap &query);
    QueryMap toMap() const override;
};

struct NavSearchQ : NavSerializable
{
    // The constructor always sets the scope, so its default argument decides rather than this
    // initialiser. fromMap names "all" once more for a missing key: all three places have to
    // change together.
    QString scope = QStringLiteral("all");

    NavSearchQ(QString scope = QStringLiteral("all"))
        : scope(std::move(scope))
    {}
    static NavSearchQ fromMap(const QueryMap &query);
    QueryMap toMap() const override;
};

struct NavEventQ : NavSerializable
{
    QString tab;

    NavEventQ(QString tab = {})
        : tab(std::move(tab))
    {}
    static NavEventQ fromMap(const QueryMap &query);
    QueryMap toMap() const override;
};

struct NavMeetingQ : NavSerializable
{
    std::optional<QString> title;

    NavMeetingQ(std::optional<QString> title = std::nullopt)
        : title(std::move(title))
    {}
    static NavMeetingQ fromMap(const QueryMap &query);
    QueryMap toMap() const override;
};

struct NavAccActorId : NavSerializable
{
    QString accId;
    QString actorId;

    NavAccActorId(QString accId = {}, QString actorId = {})
        : accId(std::move(accId))
        , actorId(std::move(actorId))
    {}
    static NavAccActorId fromMap(const QueryMap &query);
    QueryMap toMap() const override;
};

struct NavEventInfoQ : NavSerializable
{
    QString routeFrom;

    NavEventInfoQ(QString routeFrom = {})
        : routeFrom(std::move(routeFrom))
    {}
    static NavEventInfoQ fromMap(const QueryMap &query);
    QueryMap toMap() const override;
};

struct NavUserInfoQ : NavSerializable
{
    std::optional<QString> routeFrom;
    // A record built without an id writes "userId" as "0", which fromMap accepts as a valid
    // number.
    qint64 userId = 0;

    NavUserInfoQ(std::optional<QString> routeFrom = std::nullopt, qint64 userId = 0)
        : routeFrom(std::move(routeFrom))
        , userId(userId)
    {}
    // The caller always writes "userId": a location without a decimal integer
    // there is a programming error and throws std::invalid_argument.
    static NavUserInfoQ fromMap(const QueryMap &query);
    QueryMap toMap() const override;
};

struct NavSettingsAccDeleteConfQ : NavSerializable
{
    QString confirmToken;

    NavSettingsAccDeleteConfQ(QString confirmToken = {})
        : confirmToken(std::move(confirmToken))
    {}
    static NavSettingsAccDeleteConfQ fromMap(const QueryMap &query);
    QueryMap toMap() const override;
};

// Only ever parsed: no navigation of the client builds a "/pages" location.
struct NavAppPxu
{
    // With no base class and no constructor this stays an aggregate, which fromMap fills by
    // position: the order of these fields is part of its contract.
    QString scriptAccId;
    QString scriptActorId;
    QString accId;
    QString actorId;

    static NavAppPxu fromMap(const QueryMap &query);
};

} // namespace zel
