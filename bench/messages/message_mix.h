#pragma once

// The synthetic message history both message benchmarks scroll through.

#include "models/zel_reaction.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <random>
#include <vector>

namespace zel::bench {

inline double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// How adding a message changed the row views a list holds (by item): rows
// built now that were not held before (the new one, and rows the kept offset
// brings into the built range at the far end) are laid out once each; a held
// row built again, or any further layout, is another row's.
struct AddedRowCounts
{
    quint64 enteredAtFarEnd = 0;
    quint64 builtAgain = 0;
    quint64 otherLayouts = 0;
};

template <class View>
AddedRowCounts countAddedRows(const QHash<QString, View *> &before,
                              const QHash<QString, View *> &after, quint64 layouts)
{
    quint64 fresh = 0;
    AddedRowCounts counts;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const auto old = before.constFind(it.key());
        if (old == before.cend())
            ++fresh;
        else if (*old != it.value())
            ++counts.builtAgain;
    }
    counts.enteredAtFarEnd = fresh - std::min<quint64>(fresh, 1);
    counts.otherLayouts = layouts - std::min(layouts, fresh);
    return counts;
}

// A local picture for the file tiles (no network).
inline QString picturePath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("tile.png"));
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(QColor(0x30, 0xA0, 0xE0));
        image.save(p);
        return p;
    }();
    return path;
}

inline const char *const kWords[] = {
    "release", "branch", "tests", "copy", "notes", "tomorrow", "the",  "build", "is", "green",
    "review",  "merged", "a",     "plan", "we",    "should",   "look", "again", "at", "numbers"};

// Message n, counted from the newest; deterministic. 85 % plain texts of 20
// to 400 characters with some links and mentions, 10 % with a picture tile,
// 5 % rich.
inline ZelReaction makeMessage(int n, qint64 at, const QString &idPrefix = QStringLiteral("m"))
{
    std::mt19937 rng(quint32(n) * 2654435761u);
    ZelReaction r;
    r.id = idPrefix + QString::number(n);
    r.user.id = 1 + n % 4;
    r.user.saId = 500 + r.user.id;
    r.user.nick = QStringLiteral("User %1").arg(r.user.id);
    r.createdAt = at;
    r.updatedAt = at;
    r.type = ReactionType::comment;
    r.data = Json{{"type", "comment"}};
    const int kind = n % 20; // 0: rich, 1-2: files, else plain
    if (kind == 0) {
        r.description = QStringLiteral("[b]Heads up[/b]: the [i]release[/i] plan[ul][*]freeze "
                                       "the branch[*]run the tests[*]tag it[/ul]");
        return r;
    }
    const int length = 20 + int(rng() % 381);
    QString text;
    while (text.size() < length) {
        const quint32 pick = rng() % 40;
        if (pick == 0)
            text += QStringLiteral("https://example.org/item/%1 ").arg(n);
        else if (pick == 1)
            text += QStringLiteral("[user=3]Chiara Rossi[/user] ");
        else
            text += QLatin1String(kWords[pick % 20]) + QLatin1Char(' ');
    }
    r.description = text.left(length).trimmed();
    if (kind == 1 || kind == 2) {
        Attachment a = Attachment::sending(picturePath());
        a.type = QStringLiteral("image/png");
        r.attachments << a;
        if (kind == 2)
            r.description.clear();
    }
    return r;
}

} // namespace zel::bench
