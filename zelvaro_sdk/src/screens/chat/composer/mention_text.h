#pragma once

#include "models/access_user.h"

#include <QList>
#include <QString>

namespace zel {

// One mention inside the composer's text: the range it covers (the label the
// user sees, "@" and the name) and the member it names.
struct Mention
{
    int start = 0;
    int length = 0;
    QString label;
    AccessUser user;

    int end() const { return start + length; }
    bool operator==(const Mention &) const = default;
};

// The composer's text with its mentions in text order, and the conversions
// between it and the stored message text, where a mention is the markup tag
// "[user=" id "]" name "[/user]".
//
// There is no placeholder character: the text holds the labels themselves and
// each mention knows its range, so whatever the user typed is sent as typed.
struct MentionText
{
    QString text;
    QList<Mention> mentions; // in text order, not overlapping

    // The stored form of one mention. "[" and "]" are dropped from the name so
    // that a name cannot close the tag and carry markup of its own.
    static QString storageForm(const AccessUser &user);
    // The text with every mention in its stored form (not trimmed).
    QString serialize() const;
    // Reads a stored text: every mention tag becomes its label "@" + name,
    // naming the member of `access` with that id, else a member made from the
    // stored id and name (id -1 when it is too long to read). Extra attributes
    // in the opening tag are dropped.
    static MentionText load(const QString &stored, const QList<AccessUser> &access);

    bool operator==(const MentionText &) const = default;
};

} // namespace zel
