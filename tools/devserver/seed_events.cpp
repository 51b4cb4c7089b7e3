/*
 * Seeds events that each put the event screen into a different state: signing in turn, signing in
 * any order, frozen, many files, or only a smart form. For each one the event row is inserted
 * first, which also gives Alice her default rights, and further grants and files follow. A later
 * grant for the same user is meant to replace the earlier one, so the order of these calls
 * matters. All events share one pair of future dates, while their creation times lie days or weeks
 * back.
 */
#include "seed_events.h"

#include "dev_store.h"
#include "rpc_context.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace zeldev {

namespace {
const QString kAcc = QStringLiteral("ws-acme");
constexpr qint64 kEventsForm = 1001;
constexpr qint64 kAlice = 1;
constexpr qint64 kBruno = 2;
constexpr qint64 kChiara = 3;

struct EventSeeder
{
    DevStore &store;
    QString filesDir;
    qint64 now;

    // Alice owns each event made here and starts with view, modify and remove. Events she has to
    // sign need another grant() after this call.
    void actor(const QString &id, const QString &title, const Json &doc, qint64 created)
    {
        store.exec(QStringLiteral("INSERT INTO actors VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {id, kAcc, kEventsForm, kAlice, QString(), title, created, created,
                    DevStore::dump(doc)});
        grant(id, kAlice, true, true, false, false);
    }
    // view is given in each case, so a call with four false values means read only. The row is
    // written with OR REPLACE and holds the full set of rights: a new grant does not add to the
    // old one but has to repeat what should remain.
    void grant(const QString &actor, qint64 user, bool modify, bool remove, bool sign, bool execute)
    {
        const Json privs{{"view", true},
                         {"modify", modify},
                         {"remove", remove},
                         {"sign", sign},
                         {"execute", execute}};
        store.exec(QStringLiteral("INSERT OR REPLACE INTO access VALUES (?, ?, ?)"),
                   {actor, user, DevStore::dump(privs)});
    }
    void files(const QString &actor, int count, qint64 created)
    {
        for (int i = 1; i <= count; ++i) {
            // The event id is part of the name, so files of different events do not overwrite each
            // other: acme-event-approval-001.txt, stored on disk with seed- in front.
            const QString name =
                QStringLiteral("%1-%2.txt").arg(actor).arg(i, 3, 10, QLatin1Char('0'));
            const QByteArray content = QByteArray("File ") + QByteArray::number(i) + '\n';
            QFile f(QDir(filesDir).filePath(QStringLiteral("seed-") + name));
            if (f.open(QIODevice::WriteOnly))
                f.write(content);
            store.exec(QStringLiteral("INSERT INTO attachments (acc_id, owner_id, title, type, "
                                      "size, bucket, file_name, created_at) VALUES (?, ?, ?, ?, "
                                      "?, 'files', ?, ?)"),
                       {kAcc, kAlice, name, QStringLiteral("text/plain"), qint64(content.size()),
                        QString(QStringLiteral("seed-") + name), created + i});
            // Has to be read before the link row is inserted, which would change the value.
            const qint64 id =
                store.scalar(QStringLiteral("SELECT last_insert_rowid()")).value().toLongLong();
            store.exec(QStringLiteral("INSERT INTO actor_attachments VALUES (?, ?)"), {actor, id});
        }
    }
};
} // namespace

void seedEventScreenDemo(DevStore &store, const QString &filesDir, qint64 now)
{
    EventSeeder s{store, filesDir, now};
    // Starts three days from now and lasts 5400 seconds, an hour and a half.
    const Json dates{{"startDate", now + 3 * 86400}, {"endDate", now + 3 * 86400 + 5400}};

    // Bruno signs first, Alice after him; Chiara carries it out.
    const QString sequence = QStringLiteral("acme-event-contract");
    // The turn is part of the document, not of the rights: Alice and Bruno both hold sign below,
    // but canActNow names Bruno alone.
    s.actor(sequence, QStringLiteral("Supplier contract"),
            Json{{"description", "Bruno signs first. Alice signs once he has signed."},
                 {"data", dates},
                 {"executionState",
                  {{"enabled", true}, {"activeStage", "sign"}, {"canActNow", {kBruno}}}}},
            now - 86400 * 3);
    s.grant(sequence, kAlice, true, true, true, false);
    s.grant(sequence, kBruno, false, false, true, false);
    s.grant(sequence, kChiara, false, false, false, true);

    // Alice and Bruno sign in any order; Chiara marks it done; seven files.
    const QString approval = QStringLiteral("acme-event-approval");
    // No executionState here, which is what sets this event apart from the contract with the same
    // grants.
    s.actor(approval, QStringLiteral("Budget approval"),
            Json{{"description", "Please review the budget. Sign it when you agree! Questions "
                                 "go to the chat..."},
                 {"data", dates}},
            now - 86400 * 4);
    s.grant(approval, kAlice, true, true, true, false);
    s.grant(approval, kBruno, false, false, true, false);
    s.grant(approval, kChiara, false, false, false, true);
    s.files(approval, 7, now - 86400 * 4);

    // Nobody acts on a frozen event any more.
    const QString frozen = QStringLiteral("acme-event-frozen");
    // The freeze flag alone closes the event; the grants below still include sign for both users.
    s.actor(frozen, QStringLiteral("Closed audit"),
            Json{{"description", "This audit is closed."}, {"data", dates}, {"freeze", true}},
            now - 86400 * 30);
    s.grant(frozen, kAlice, true, true, true, false);
    s.grant(frozen, kBruno, false, false, true, false);

    // More files than one page of the details tab holds.
    const QString many = QStringLiteral("acme-event-library");
    s.actor(many, QStringLiteral("Design library"),
            Json{{"description", "Every asset of the design library."}, {"data", dates}},
            now - 86400 * 60);
    // Numbers run to 150, which the three padded digits of the names still cover. Alice keeps her
    // default rights, and nobody else gets access.
    s.files(many, 150, now - 86400 * 60);

    // Only a smart form, no description.
    const QString form = QStringLiteral("acme-event-survey");
    // The form is attached through appId at the top level of the document, beside data.
    s.actor(form, QStringLiteral("Weekly survey"),
            Json{{"description", ""}, {"data", dates}, {"appId", "acme-script-survey"}},
            now - 86400 * 5);
    // Read only: Bruno can see the survey event but not change, remove, sign or execute it.
    s.grant(form, kBruno, false, false, false, false);
}

} // namespace zeldev
