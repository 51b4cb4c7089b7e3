/*
 * Fills a development store with demo users, workspaces, forms, events, chats, files and
 * notifications, inside one transaction. A single seeder object carries the store, the file
 * directory, a fixed-seed random generator, one reading of the clock and a reaction counter
 * through the steps. Small helpers insert single records, and larger steps combine them into fixed
 * fixtures, randomly drawn activity and special workspaces. Order matters: the steps share the
 * generator and the counter, so an extra draw or reaction early on changes the data after it.
 * Timestamps are offsets from the one clock reading, so the set keeps its shape whenever it is
 * built.
 */
#include "seed.h"

#include "demo_texts.h"
#include "dev_store.h"
#include "rpc_context.h"
#include "seed_attachments.h"
#include "seed_chats.h"
#include "seed_events.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSqlQuery>

#include <random>

namespace zeldev {

namespace {
// A plain row of the user table below; user() turns it into the stored document.
struct SeedUser
{
    qint64 id;
    const char *nick;
    const char *login;
    const char *type;
};
// The ids are repeated as bare numbers in member lists, grants and texts all over the seed, so
// renumbering a user means changing those too. The order matters as well: fixtures() pairs
// kUsers[i] with user id 1 + i.
const SeedUser kUsers[] = {
    {1, "Alice Martin", "alice@zelvaro.test", "user"},
    {2, "Bruno Keller", "bruno@zelvaro.test", "user"},
    {3, "Chiara Rossi", "chiara@zelvaro.test", "user"},
    {4, "Daniel Osei", "daniel@zelvaro.test", "user"},
    {5, "Elena Petrova", "elena@zelvaro.test", "user"},
    {6, "Farid Haddad", "farid@zelvaro.test", "user"},
    {7, "Grace Liu", "grace@zelvaro.test", "user"},
    {8, "Hiro Tanaka", "hiro@zelvaro.test", "user"},
    {9, "Assistant", "assistant@zelvaro.test", "api"},
};
// populate() draws from this table with pick(12), so the number of entries and that argument must
// change together. A new length also changes which topic a given draw selects.
const char *const kTopics[] = {"Quarterly planning", "Design review",     "Release sync",
                               "Customer call",      "Budget approval",   "Hiring panel",
                               "Security audit",     "Offsite logistics", "Roadmap workshop",
                               "Incident retro",     "Vendor contract",   "Launch checklist"};
// Message bodies covering plain text, markup, a user link, an emoji and Cyrillic. The literal 10
// in thread() and in notificationRow() is this table's length, and fixtures() reads the first six
// entries by index.
const char *const kLines[] = {
    "Sounds good, let's do it.",
    "I [b]strongly[/b] prefer the second option.",
    "Notes are in the [url=https://example.org/notes]shared folder[/url].",
    "Can we move this to [i]Thursday[/i]?",
    "[url=zel-user:2]@Bruno Keller[/url] could you take a look?",
    "Done ✅",
    "Here is the list:\n[ul][*]scope[*]budget[*]dates[/ul]",
    "Привет! Увидимся завтра.",
    "I'll share the draft after lunch.",
    "[quote]Ship it[/quote] Agreed.",
};

// Holds the state the seeding steps share. It is an aggregate, initialised with the store and the
// directory only, so those two members must stay first and the rest must keep their default
// values.
struct Seeder
{
    // A reference: the store must outlive the seeder, and the transaction around the seeding is
    // opened and closed by seedDemo().
    DevStore &store;
    QString filesDir;
    // The fixed seed makes the draws repeat from run to run, as long as the number and order of
    // the draws before them stay the same.
    std::mt19937 rng{20261214};
    // Read once, so that offsets computed in different steps fit together, however long the
    // seeding takes.
    qint64 now = nowSeconds();
    // Numbers the reactions across all workspaces; see reaction().
    int counter = 0;

    // At most one draw per call's argument list: the order in which a call's
    // arguments are evaluated is the compiler's choice (g++ and clang differ),
    // and the seed must come out the same whichever compiler builds it. Where
    // a call once drew in several arguments, the draws are now made before it
    // in the order g++ made them, so the demo data stays as the tests know it.
    int pick(int n) { return int(rng() % quint32(n)); }
    // Returns a time between now and about maxDays ago. It costs two draws, one for the day part
    // and one for the offset within an hour, so adding a call shifts the random data that follows.
    qint64 pastTime(int maxDays)
    {
        // Skewed towards recent days, as real activity is.
        const double r = double(rng()) / double(std::mt19937::max());
        // Squaring r pulls the result towards now: with maxDays = 400, r = 0.5 gives 100 days
        // rather than 200, so half of the results fall into the latest quarter of the range. The
        // second draw adds up to 3599 seconds of age.
        return now - qint64(r * r * maxDays * 86400.0) - pick(3600);
    }

    // Stores one user with its login repeated as a single e-mail login. The saId is 500 + id, a
    // rule that peopleDirectory() and the transcriptions in fixtures() repeat by hand.
    void user(const SeedUser &u)
    {
        const Json doc{{"id", u.id},
                       {"saId", 500 + u.id},
                       {"login", u.login},
                       {"status", "active"},
                       {"nick", u.nick},
                       {"type", u.type},
                       {"logins", Json::array({{{"login", u.login}, {"type", "email"}}})}};
        store.exec(QStringLiteral("INSERT INTO users (id, doc) VALUES (?, ?)"),
                   {u.id, DevStore::dump(doc)});
    }

    // Creates a workspace and its membership rows. Members are given by id alone and nothing here
    // checks that such users exist.
    void workspace(const QString &id, const char *name, const QList<qint64> &members)
    {
        store.exec(QStringLiteral("INSERT INTO workspaces (id, doc) VALUES (?, ?)"),
                   {id, DevStore::dump(Json{{"id", id.toStdString()},
                                            {"name", name},
                                            {"status", "active"},
                                            {"zel_url", ""}})});
        for (qint64 m : members)
            store.exec(QStringLiteral("INSERT INTO members VALUES (?, ?)"), {id, m});
    }

    // A group has its own member rows; adding somebody here does not make them a member of the
    // workspace.
    void group(qint64 id, const QString &acc, const char *name, const QList<qint64> &members)
    {
        store.exec(QStringLiteral("INSERT INTO groups VALUES (?, ?, ?)"),
                   {id, acc, QString::fromUtf8(name)});
        for (qint64 m : members)
            store.exec(QStringLiteral("INSERT INTO group_members VALUES (?, ?)"), {id, m});
    }

    // Stores a form whose single section "Main" holds the given fields. The system flag is written
    // twice, as a column and as the document's type, and the two must agree.
    void form(qint64 id, const QString &acc, bool system, const char *title, const char *ref,
              Json content = Json())
    {
        // A null content means "use the three standard fields". An empty array is not null, so
        // passing one gives a form without fields.
        if (content.is_null())
            content =
                Json::array({{{"id", "title"}, {"title", "Title"}, {"class", "edit"}},
                             {{"id", "place"}, {"title", "Place"}, {"class", "edit"}},
                             {{"id", "priority"}, {"title", "Priority"}, {"class", "select"}}});
        // The form titled exactly "Events" is marked as the default, so renaming such a form also
        // clears isDefault.
        const Json doc{{"id", id},
                       {"ref", ref},
                       {"title", title},
                       {"type", system ? "system" : "regular"},
                       {"picture", ""},
                       {"collapsed", false},
                       {"isDefault", QLatin1String(title) == QLatin1String("Events")},
                       {"color", "#4A90D9"},
                       {"sections", Json::array({{{"title", "Main"}, {"content", content}}})}};
        store.exec(QStringLiteral("INSERT INTO forms VALUES (?, ?, ?, ?, ?)"),
                   {id, acc, system ? 1 : 0, QString::fromUtf8(title), DevStore::dump(doc)});
    }

    // Stores one actor, which here may be an event, a chat, a stream, a script, a contact or a
    // project; the form id and the data tell them apart. Creation and update time both start at
    // `created`, and reaction() may raise the latter. The owner receives full access at the end,
    // so callers grant rights to the other people only.
    void actor(const QString &id, const QString &acc, qint64 form, qint64 owner, const QString &ref,
               const QString &title, const Json &data, qint64 created,
               const Json &extra = Json::object())
    {
        Json doc{{"description", extra.value("description", Json(""))}, {"data", data}};
        // Keys of `extra` land at the top level of the document, next to "data", and replace a key
        // of the same name. With {"color": "#E0A030"} the document gains a colour while its
        // description stays empty.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            doc[it.key()] = it.value();
        store.exec(QStringLiteral("INSERT INTO actors VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {id, acc, form, owner, ref, title, created, created, DevStore::dump(doc)});
        grant(id, owner, true, true, true, true);
    }

    // Writes one user's rights on one actor. View is part of any grant, so passing four times
    // false still gives read access; to keep somebody out, write no row. OR REPLACE lets a new row
    // take the place of one it conflicts with, instead of failing.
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

    // Adds a comment to the actor `root` and returns its id, which callers use as a parent or to
    // attach files. An empty parent makes it a top-level comment.
    QString reaction(const QString &acc, const QString &root, qint64 user, const QString &text,
                     qint64 at, const QString &parent = {})
    {
        // The number is padded to six digits: the first reaction is "r000001". Since the counter
        // runs through the whole seed, a reaction inserted early renumbers the later ones.
        const QString id = QStringLiteral("r%1").arg(++counter, 6, 10, QLatin1Char('0'));
        const Json doc{{"description", text.toStdString()}, {"data", {{"type", "comment"}}}};
        store.exec(QStringLiteral("INSERT INTO reactions VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {id, acc, root, user, parent, at, at, DevStore::dump(doc)});
        // MAX keeps the update time from moving backwards when a comment is older than what the
        // actor already has, so callers may add comments in any order.
        store.exec(QStringLiteral("UPDATE actors SET updated_at = MAX(updated_at, ?) WHERE id = ?"),
                   {at, root});
        return id;
    }

    // Writes the content under filesDir and records it as an attachment, returning the new row's
    // id. The row is not tied to a message or an actor yet; the caller adds those links. The
    // creation time takes two random draws.
    qint64 file(const QString &acc, qint64 owner, const QString &title, const char *type,
                const QByteArray &content, const char *bucket, const QString &stored)
    {
        QFile f(QDir(filesDir).filePath(stored));
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
        store.exec(
            QStringLiteral("INSERT INTO attachments (acc_id, owner_id, title, type, size, bucket, "
                           "file_name, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {acc, owner, title, QString::fromLatin1(type), content.size(),
             QString::fromLatin1(bucket), stored, pastTime(30)});
        // SQLite reports the rowid of the connection's latest insert, so no other insert may come
        // between the statement above and this query.
        return store.scalar(QStringLiteral("SELECT last_insert_rowid()")).value().toLongLong();
    }

    // Writes `count` comments by random members of `people`, moving forward in time from `from`.
    // With a count above zero the list must not be empty, since pick() divides by its size. A
    // count of zero adds nothing and takes no draws.
    void thread(const QString &acc, const QString &root, const QList<qint64> &people, int count,
                qint64 from)
    {
        qint64 t = from;
        QString previous;
        for (int i = 0; i < count; ++i) {
            // Each comment follows the previous one by 60 seconds up to a day and a minute. The
            // cap keeps it in the past: a thread that catches up with the present puts its
            // remaining comments at the same time, one minute ago.
            t = std::min(now - 60, t + 60 + pick(86400));
            const qint64 who = people[pick(int(people.size()))];
            // The first three comments are top-level, and thanks to the short circuit they take no
            // draw for this. From the fourth on, about one in six answers the comment just before
            // it, which may be a reply itself.
            const bool replies = i > 2 && pick(6) == 0;
            const char *line = kLines[pick(10)];
            previous = reaction(acc, root, who, QString::fromUtf8(line), t,
                                replies ? previous : QString());
        }
    }

    // Fills a workspace with streams, `events` events and up to `chats` chats among `people`. It
    // relies on seedDemo()'s numbering, where formBase + 1 is the Events form and formBase + 2 the
    // Streams form. The first person in the list owns the streams.
    void populate(const QString &acc, qint64 formBase, const QList<qint64> &people, int events,
                  int chats)
    {
        const qint64 eventsForm = formBase + 1;
        const qint64 streamsForm = formBase + 2;
        QStringList streams;
        for (const char *s : {"Product", "Operations", "Marketing"}) {
            // Gives ids such as "ws-acme-stream-product", which stay the same from run to run.
            const QString id = acc + QStringLiteral("-stream-") + QString::fromLatin1(s).toLower();
            actor(id, acc, streamsForm, people[0], {}, QString::fromLatin1(s),
                  Json{{"type", Json::array({{{"value", "events"}}})}}, pastTime(300));
            for (qint64 p : people)
                grant(id, p, false, false, false, false);
            streams.append(id);
        }
        // The draws in this loop form one long sequence: an added, removed or moved pick() changes
        // the event at hand and everything random after it.
        for (int i = 1; i <= events; ++i) {
            const QString id = acc + QStringLiteral("-event-%1").arg(i, 3, 10, QLatin1Char('0'));
            const qint64 owner = people[pick(int(people.size()))];
            const qint64 created = pastTime(400);
            // Events start 1 to 20 days after their creation and end 1 to 3 hours after the start.
            // Since creation is skewed towards recent days, some of them lie in the future.
            const qint64 start = created + 86400 * (1 + pick(20));
            // Several draws are fine here: elements of a braced list are evaluated from left to
            // right, unlike the arguments of a call.
            Json data{{"startDate", start},
                      {"endDate", start + 3600 * (1 + pick(3))},
                      {"scheduleMeeting", pick(3) == 0},
                      {"place", pick(2) ? "Room 4" : "Online"}};
            // About one event in 40 gets the flag; for the others the key is absent rather than
            // false.
            if (pick(40) == 0)
                data["isActiveMeeting"] = true;
            // Colour and topic are drawn before the call, because the order of draws among its
            // arguments would not be fixed.
            const char *color = pick(2) ? "#E0A030" : "#30A0E0";
            const char *topic = kTopics[pick(12)];
            actor(id, acc, eventsForm, owner, {},
                  QString::fromUtf8(topic) + QStringLiteral(" #%1").arg(i), data, created,
                  Json{{"description", "Agenda: [b]goals[/b], [i]risks[/i], next steps."},
                       {"color", color},
                       {"executionState", {{"enabled", false}}}});
            // Collects the people who may write in the event's thread: the owner and those granted
            // access below. The comments thus come from users who can see the event.
            QList<qint64> in{owner};
            for (qint64 p : people) {
                // Around a third of the others get access. The three rights are drawn in the order
                // execute, sign, modify, which differs from the parameter order of grant(); keep
                // it, or the data changes.
                if (p != owner && pick(3) == 0) {
                    const bool execute = pick(3) == 0;
                    const bool sign = pick(3) == 0;
                    const bool modify = pick(2) == 0;
                    grant(id, p, modify, false, sign, execute);
                    in.append(p);
                }
            }
            // Zero to six comments, so some events have an empty thread.
            thread(acc, id, in, pick(7), created);
            // About a quarter of the events hang under one of the three streams. The edge runs
            // from the stream to the event, and its id is derived from the event's id.
            if (pick(4) == 0)
                store.exec(QStringLiteral("INSERT INTO edges VALUES (?, ?, ?, ?, 1)"),
                           {QString(id + QStringLiteral("-edge")), acc, streams[pick(3)], id});
        }
        // Every third index, starting with 0, is a group chat and the others are chats of two.
        // Indexes skipped below are not made up for, so `chats` is an upper limit.
        for (int i = 0; i < chats; ++i) {
            const qint64 a = people[pick(int(people.size()))];
            // The second person is drawn for groups too, although they do not use it; without that
            // draw the later random data would shift.
            qint64 b = people[pick(int(people.size()))];
            const bool group = i % 3 == 0;
            // A chat of two needs two different people; drawing the same one twice skips the
            // index.
            if (!group && a == b)
                continue;
            // Sorting the pair gives both directions the same key: people 5 and 2, in either
            // order, yield "p2pConversation_2_5".
            const qint64 lo = std::min(a, b), hi = std::max(a, b);
            const QString ref =
                group ? QString() : QStringLiteral("p2pConversation_%1_%2").arg(lo).arg(hi);
            // Keeps one chat per pair and workspace. It also finds the chat of users 1 and 2 made
            // by fixtures(), which is why that step must run first.
            if (!ref.isEmpty() &&
                store.scalar(QStringLiteral("SELECT 1 FROM actors WHERE acc_id = ? AND ref = ?"),
                             {acc, ref}))
                continue;
            const QString id = group ? acc + QStringLiteral("-group-%1").arg(i)
                                     : acc + QStringLiteral("-p2p-%1-%2").arg(lo).arg(hi);
            // The participants, with the creator first. In a group the other people join with an
            // even chance, so a group may end up with its creator alone.
            QList<qint64> in{a};
            if (group) {
                for (qint64 p : people)
                    if (p != a && pick(2) == 0)
                        in.append(p);
            } else {
                in.append(b);
            }
            const qint64 created = pastTime(365);
            // Chats are stored in the Events form as well; the chatType in their data marks them
            // as chats.
            actor(id, acc, eventsForm, a, ref,
                  group ? QStringLiteral("Team chat %1").arg(i)
                        : QStringLiteral("%1:p2p:%2").arg(lo).arg(hi),
                  Json{{"chatType", group ? "group" : "p2p"}}, created);
            // In a chat of two the partner may modify and remove it, while members of a group
            // other than its creator can only view.
            for (qint64 p : in)
                if (p != a)
                    grant(id, p, !group, !group, false, false);
            // 3 to 27 comments, so a chat has some history even at the lowest draw.
            thread(acc, id, in, 3 + pick(25), created);
        }
    }

    // Builds actors with fixed ids in "ws-acme" by hand. The literal form ids 1001 and 1003 are
    // the Events and Scripts forms that seedDemo() creates for this workspace. Its files and its
    // one generated thread use the random generator, so a change here also alters what populate()
    // draws later.
    void fixtures()
    {
        // Actors that tests and the demo rely on by identifier.
        const QString acc = QStringLiteral("ws-acme");
        actor(QStringLiteral("acme-p2p-1-2"), acc, 1001, 1, QStringLiteral("p2pConversation_1_2"),
              QStringLiteral("Alice Martin:p2p:Bruno Keller"), Json{{"chatType", "p2p"}},
              now - 86400 * 3);
        grant(QStringLiteral("acme-p2p-1-2"), 2, true, true, false, false);
        // The id is kept because the attachment link and the notifications further down refer to
        // this comment.
        const QString hello =
            reaction(acc, QStringLiteral("acme-p2p-1-2"), 2,
                     QStringLiteral("Hi [b]Alice[/b], see the plan attached."), now - 7200);
        const qint64 plan = file(acc, 2, QStringLiteral("plan.txt"), "text/plain",
                                 "Plan: ship it.\n", "files", QStringLiteral("seed-plan.txt"));
        // The file is linked twice, to the comment that carries it and to the chat as a whole,
        // since the two relations are separate tables. The image below is linked the same way.
        store.exec(QStringLiteral("INSERT INTO reaction_attachments VALUES (?, ?)"), {hello, plan});
        store.exec(QStringLiteral("INSERT INTO actor_attachments VALUES (?, ?)"),
                   {QStringLiteral("acme-p2p-1-2"), plan});
        actor(QStringLiteral("acme-group-design"), acc, 1001, 1, {}, QStringLiteral("Design team"),
              Json{{"chatType", "group"}}, now - 86400 * 20);
        grant(QStringLiteral("acme-group-design"), 3, false, false, false, false);
        grant(QStringLiteral("acme-group-design"), 7, false, false, false, false);
        // The writers are the owner and the two users granted access just above.
        thread(acc, QStringLiteral("acme-group-design"), {1, 3, 7}, 12, now - 86400 * 20);
        // The picture is drawn and encoded in memory, so the seed needs no image file of its own.
        // The buffer then holds the PNG bytes that file() writes out.
        QImage sketch(64, 40, QImage::Format_RGB32);
        sketch.fill(QColor(0x30, 0xA0, 0xE0));
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        sketch.save(&png, "PNG");
        const QString shot = reaction(acc, QStringLiteral("acme-group-design"), 3,
                                      QStringLiteral("New [i]header[/i] sketch:"), now - 3600);
        const qint64 image = file(acc, 3, QStringLiteral("header.png"), "image/png", png.data(),
                                  "files", QStringLiteral("seed-header.png"));
        store.exec(QStringLiteral("INSERT INTO reaction_attachments VALUES (?, ?)"), {shot, image});
        store.exec(QStringLiteral("INSERT INTO actor_attachments VALUES (?, ?)"),
                   {QStringLiteral("acme-group-design"), image});
        // An event that starts in a day and lasts an hour (90000 - 86400 = 3600 seconds). Its
        // workflow stands at the sign stage with user 3 to act, which matches the sign and execute
        // rights granted to that user below.
        actor(QStringLiteral("acme-event-kickoff"), acc, 1001, 1, {},
              QStringLiteral("Project kickoff"),
              Json{{"startDate", now + 86400}, {"endDate", now + 90000}, {"scheduleMeeting", true}},
              now - 86400 * 2,
              Json{{"description", "Kickoff with [url=zel-user:3]@Chiara Rossi[/url]"},
                   {"executionState",
                    {{"enabled", true}, {"activeStage", "sign"}, {"canActNow", {3}}}}});
        grant(QStringLiteral("acme-event-kickoff"), 2, false, false, false, false);
        grant(QStringLiteral("acme-event-kickoff"), 3, true, false, true, true);
        // This attachment goes into a different bucket from the files above and is linked to the
        // event alone, without a comment.
        const qint64 recording =
            file(acc, 1, QStringLiteral("kickoff-transcript.txt"), "text/plain", "Alice: welcome\n",
                 "livekit", QStringLiteral("seed-kickoff-transcript.txt"));
        store.exec(QStringLiteral("INSERT INTO actor_attachments VALUES (?, ?)"),
                   {QStringLiteral("acme-event-kickoff"), recording});
        // Three lines a minute apart, at 600, 540 and 480 seconds before now. User ids 1 to 3 go
        // with saIds 501 to 503, in line with user(), and the nicks come from the same rows of
        // kUsers.
        for (int i = 0; i < 3; ++i)
            store.exec(QStringLiteral("INSERT INTO transcriptions VALUES (?, ?, ?)"),
                       {QStringLiteral("acme-event-kickoff"), now - 600 + i * 60,
                        DevStore::dump(Json{{"reactionId", "tr-" + std::to_string(i)},
                                            {"userId", 1 + i},
                                            {"saId", 501 + i},
                                            {"timestamp", now - 600 + i * 60},
                                            {"text", i == 0 ? "Welcome everyone" : "Thanks"},
                                            {"userNick", kUsers[i].nick}})});
        // No grants follow, so the access row of its owner, user 8, is the only one written here.
        actor(QStringLiteral("acme-event-private"), acc, 1001, 8, {},
              QStringLiteral("Private planning"), Json{{"startDate", now}}, now - 86400);
        // A script with two pages, "index" with one input field and "thanks" with two numbers, one
        // of them a whole number stored as floating point.
        actor(QStringLiteral("acme-script-survey"), acc, 1003, 1, QStringLiteral("survey"),
              QStringLiteral("Team survey"),
              Json{{"script", 1},
                   {"sharedWith", Json::array({{{"value", "anyone"}}})},
                   {"style", ".title{font-weight:bold}"},
                   {"pages",
                    {{"index",
                      {{"title", "How was the week?"},
                       {"forms",
                        Json::array({{{"id", "f1"},
                                      {"sections",
                                       Json::array({{{"content",
                                                      Json::array({{{"id", "mood"},
                                                                    {"class", "edit"},
                                                                    {"title", "Mood"}}})}}})}}})}}},
                     {"thanks", {{"title", "Thank you"}, {"score", 10.0}, {"average", 7.25}}}}}},
              now - 86400 * 40);
        // Users 2 to 8 may view it; user 1 is the owner, and user 9 gets no row.
        for (qint64 p = 2; p <= 8; ++p)
            grant(QStringLiteral("acme-script-survey"), p, false, false, false, false);
        // Alice's notification centre.
        for (int i = 0; i < 6; ++i) {
            // Entries run back in time by an hour each. The first two carry a read time of a
            // minute ago, and the other four have 0, meaning unread. The id and the time stand
            // both in the document and in the columns, so change them together.
            const Json entry{{"id", "seed-n" + std::to_string(i)},
                             {"accId", "ws-acme"},
                             {"actorId", "acme-p2p-1-2"},
                             {"type", "comment"},
                             {"chatType", "p2p"},
                             {"title", "Bruno Keller"},
                             {"description", kLines[i]},
                             {"ownerId", 2},
                             {"ownerName", "Bruno Keller"},
                             {"ownerAvatar", ""},
                             {"reactionId", hello.toStdString()},
                             {"createdAt", now - 3600 * (i + 1)}};
            store.exec(QStringLiteral("INSERT INTO notifications VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       {QString::fromStdString(entry["id"].get<std::string>()), acc, 1,
                        QStringLiteral("acme-p2p-1-2"), now - 3600 * (i + 1), i < 2 ? now - 60 : 0,
                        DevStore::dump(entry)});
        }
    }

    // ---- Markup demo texts (demo_texts.json) --------------------------------
    // One event per description and one group chat holding the messages, all
    // older than the rest of the seed so they sort after it.
    void markupTexts()
    {
        // Takes its texts from demoTexts() and makes no random draws, so adding a text leaves the
        // generated data alone.
        const QString acc = QStringLiteral("ws-acme");
        const QString chat = QStringLiteral("acme-group-markup");
        // populate() reaches back at most 400 days and an hour, so 500 days puts these entries
        // behind its output.
        const qint64 since = now - 86400 * 500;
        const QList<qint64> readers{2, 3, 7};
        actor(chat, acc, 1001, 1, {}, QStringLiteral("Markup samples"), Json{{"chatType", "group"}},
              since);
        for (qint64 p : readers)
            grant(chat, p, false, false, false, false);
        // Counts texts of both kinds from 1 and spaces them in time, so they keep the order of the
        // list. It also picks the author of a message: odd numbers go to user 1, even ones to user
        // 3.
        int n = 0;
        for (const DemoText &t : demoTexts()) {
            ++n;
            if (t.kind == QLatin1String("description")) {
                // The id is built from the text's own id, so it survives a reordering of the list,
                // while the times do not.
                const QString id = QStringLiteral("acme-markup-") + t.id;
                actor(id, acc, 1001, 1, {}, t.title, Json{{"startDate", since + 86400 * n}},
                      since + n, Json{{"description", t.text.toStdString()}});
                for (qint64 p : readers)
                    grant(id, p, false, false, false, false);
            } else {
                reaction(acc, chat, n % 2 ? 1 : 3, t.text, since + 600 * n);
            }
        }
    }
    // ---- end of the markup demo texts ---------------------------------------

    // ---- Links between actors ------------------------------------------------
    // "ws-links" (Daniel, with Bruno as the second user): a form of contacts
    // found by their phone number, a form without searchable fields, more than
    // 100 forms, streams of every "type" variant and more than 100 streams.
    // "ws-bare" (Daniel): no hierarchy edge type and only system forms, none
    // titled "Streams".
    void linkWorkspaces()
    {
        // Nothing in this step is random. Names, ids and time offsets follow from the loop
        // counters.
        const QString acc = QStringLiteral("ws-links");
        workspace(acc, "Link Works", {4, 2});
        form(4001, acc, true, "Events", "events");
        form(4002, acc, true, "Streams", "streams");
        form(4003, acc, true, "Scripts", "scripts");
        // The fields are passed explicitly here, in place of the standard three, because the
        // contacts below store a phone number and an e-mail address.
        form(4010, acc, false, "Contacts", "contacts",
             Json::array({{{"id", "phone"}, {"title", "Phone"}, {"class", "edit"}},
                          {{"id", "email"}, {"title", "E-mail"}, {"class", "edit"}},
                          {{"id", "kind"}, {"title", "Kind"}, {"class", "select"}}}));
        form(4011, acc, false, "Projects", "projects",
             Json::array({{{"id", "stage"}, {"title", "Stage"}, {"class", "select"}}}));
        // With the five forms above, the workspace has 115 forms.
        for (int i = 0; i < 110; ++i) {
            // Adding 1000 and cutting the first digit pads the number to three places: 7 becomes
            // 1007, then "007". Titles therefore sort in numeric order.
            const std::string title = "Catalogue " + std::to_string(1000 + i).substr(1);
            const std::string ref = "catalogue-" + std::to_string(i);
            form(4100 + i, acc, false, title.c_str(), ref.c_str());
        }
        const qint64 base = now - 86400 * 30;
        // Gives the second member, user 2, read access to an actor that user 4 owns.
        auto shared = [&](const QString &id) { grant(id, 2, false, false, false, false); };
        // Contact 7 gets the phone number "+1 555 0207" and a creation time 7 minutes after the
        // base. The last one lies 2400 seconds after it, before the Berlin entry at 3000.
        for (int i = 1; i <= 40; ++i) {
            const QString id = QStringLiteral("links-contact-%1").arg(i, 2, 10, QLatin1Char('0'));
            actor(
                id, acc, 4010, 4, {}, QStringLiteral("Contact %1").arg(i, 2, 10, QLatin1Char('0')),
                Json{{"phone",
                      QStringLiteral("+1 555 02%1").arg(i, 2, 10, QLatin1Char('0')).toStdString()},
                     {"email", "contact" + std::to_string(i) + "@links.zelvaro.test"}},
                base + i * 60);
            shared(id);
        }
        actor(QStringLiteral("links-contact-berlin"), acc, 4010, 4, {},
              QStringLiteral("Berlin office"),
              Json{{"phone", "+49 30 1234567"}, {"email", "berlin@links.zelvaro.test"}},
              base + 3000);
        shared(QStringLiteral("links-contact-berlin"));
        actor(QStringLiteral("links-project-alpha"), acc, 4011, 4, {},
              QStringLiteral("Project Alpha"), Json{{"stage", "draft"}}, base + 3100);
        shared(QStringLiteral("links-project-alpha"));
        actor(QStringLiteral("links-event-onboarding"), acc, 4001, 4, {},
              QStringLiteral("Partner onboarding"),
              Json{{"startDate", now + 86400}, {"endDate", now + 90000}}, base + 4000,
              Json{{"description", "Onboarding of the new partner."}});
        grant(QStringLiteral("links-event-onboarding"), 2, true, false, false, false);
        // The roles are reversed here: user 2 owns the event and user 4 can only view it, whereas
        // the event above lets user 2 modify it.
        actor(QStringLiteral("links-event-readonly"), acc, 4001, 2, {},
              QStringLiteral("Bruno's review"), Json{{"startDate", now + 86400}}, base + 4100);
        grant(QStringLiteral("links-event-readonly"), 4, false, false, false, false);
        actor(QStringLiteral("links-group-partners"), acc, 4001, 4, {},
              QStringLiteral("Partner chat"), Json{{"chatType", "group"}}, base + 4200);
        shared(QStringLiteral("links-group-partners"));
        // One stream per "type" variant, then many typed "events".
        const std::pair<const char *, Json> variants[] = {
            {"Events stream", Json{{"type", "events"}}},
            {"Chats stream", Json{{"type", "chats"}}},
            {"Events choice stream", Json{{"type", Json::array({{{"value", "events"}}})}}},
            {"Chats choice stream", Json{{"type", Json::array({{{"value", "chats"}}})}}},
            {"Untyped stream", Json::object()},
        };
        int n = 0;
        for (const auto &[title, data] : variants) {
            // The "v" keeps these ids apart from the numbered streams of the next loop.
            const QString id = QStringLiteral("links-stream-v%1").arg(++n);
            actor(id, acc, 4002, 4, {}, QString::fromUtf8(title), data, base + 5000 + n);
            shared(id);
        }
        // These are created one second apart from the base on, so they are older than the variants
        // above, which start at 5000 seconds. Together that makes 115 streams.
        for (int i = 1; i <= 110; ++i) {
            const QString id = QStringLiteral("links-stream-%1").arg(i, 3, 10, QLatin1Char('0'));
            actor(id, acc, 4002, 4, {}, QStringLiteral("Stream %1").arg(i, 3, 10, QLatin1Char('0')),
                  Json{{"type", "events"}}, base + i);
            shared(id);
        }

        const QString bare = QStringLiteral("ws-bare");
        workspace(bare, "Bare Studio", {4});
        // workspace() writes a fixed document without a hierarchy setting. The update replaces it
        // as a whole, so the common keys must be repeated along with the new one.
        store.exec(QStringLiteral("UPDATE workspaces SET doc = ? WHERE id = ?"),
                   {DevStore::dump(Json{{"id", "ws-bare"},
                                        {"name", "Bare Studio"},
                                        {"status", "active"},
                                        {"zel_url", ""},
                                        {"hierarchy", false}}),
                    bare});
        // The numbering skips 5002, the place a Streams form has in the other numbered sets.
        form(5001, bare, true, "Events", "events");
        form(5003, bare, true, "Scripts", "scripts");
        actor(QStringLiteral("bare-event-1"), bare, 5001, 4, {}, QStringLiteral("Bare kickoff"),
              Json{{"startDate", now + 86400}}, base);
    }
    // ---- end of the links between actors ---------------------------------------

    // ---- Scripts of the event editor's picker ---------------------------------
    // More scripts in the acme "Scripts" form, three of them with "report" in
    // their titles in different letter cases; "ws-plain" (Hiro) has
    // events but no "Scripts" form.
    void editorScripts()
    {
        // These scripts go into form 1003, next to the survey made by fixtures(). No grants are
        // added for other users; the scripts are shared through sharedWith in their data.
        const QString acc = QStringLiteral("ws-acme");
        const struct
        {
            const char *id;
            const char *title;
            qint64 age;
        } scripts[] = {{"acme-script-weekly", "Weekly report", 2},
                       {"acme-script-incident", "Incident REPORT", 5},
                       {"acme-script-reporting", "Reporting desk", 9},
                       {"acme-script-checklist", "Onboarding checklist", 12}};
        for (const auto &script : scripts) {
            // "acme-script-" has 12 characters, so mid(12) below turns "acme-script-weekly" into
            // the reference "weekly". An id with another prefix would need another number.
            const QString id = QString::fromLatin1(script.id);
            actor(id, acc, 1003, 1, id.mid(12), QString::fromLatin1(script.title),
                  Json{{"script", 1}, {"sharedWith", Json::array({{{"value", "anyone"}}})}},
                  now - 86400 * script.age);
        }
        const QString plain = QStringLiteral("ws-plain");
        workspace(plain, "Plain Works", {8});
        form(7001, plain, true, "Events", "events");
        form(7002, plain, true, "Streams", "streams");
    }
    // ---- end of the editor's scripts --------------------------------------------

    // The members a form grants access to in advance.
    void presets(qint64 formId, const Json &list)
    {
        // The list is merged by reading the stored document, setting one key and writing it back,
        // which keeps the form's other settings. The form must exist by then: with an unknown id
        // nothing changes. A second call replaces the earlier list.
        QSqlQuery q = store.exec(QStringLiteral("SELECT doc FROM forms WHERE id = ?"), {formId});
        if (!q.next())
            return;
        Json doc = DevStore::parse(q.value(0));
        doc["presetAccess"] = list;
        store.exec(QStringLiteral("UPDATE forms SET doc = ? WHERE id = ?"),
                   {DevStore::dump(doc), formId});
    }

    // A directory of a few hundred people in a workspace of its own, whose
    // nicks cover every letter-section case of the people picker: digits,
    // emoji, punctuation, an empty nick, a sharp s, accents, Cyrillic and
    // CJK names, service accounts, and e-mail and phone logins.
    void peopleDirectory()
    {
        // Creates 306 users with ids from 3001 on: 15 fixed nicks, one with two logins, two
        // service accounts and 24 x 12 generated names. The ids follow the order of the add()
        // calls, so a nick inserted early renumbers the people after it.
        const QString acc = QStringLiteral("ws-people");
        const char *const fixed[] = {"Paula Directory",
                                     "2nd Shift Desk",
                                     "🚀 Rocket Team",
                                     "(Temp) Contractor",
                                     "",
                                     "ßigrid Sommer",
                                     "émile Durand",
                                     "Élodie Martin",
                                     "zoë Novak",
                                     "Борис Иванов",
                                     "Анна Смирнова",
                                     "王伟",
                                     "李娜",
                                     "Ödön Kovács",
                                     "#general bot"};
        const char *const first[] = {"Ada",   "Ben",   "Carla", "Dmitri", "Eva",   "Femi",
                                     "Greta", "Hugo",  "Ines",  "Jonas",  "Kemal", "Lena",
                                     "Mateo", "Nadia", "Oskar", "Priya",  "Quinn", "Rosa",
                                     "Sven",  "Tara",  "Umar",  "Vera",   "Wen",   "Yusuf"};
        const char *const last[] = {"Adler",  "Brandt", "Costa", "Dubois", "Eriksen",  "Fischer",
                                    "Garcia", "Hansen", "Ito",   "Jensen", "Kowalski", "Lopez"};
        // Filled by add() and handed to workspace() at the end, because membership can be written
        // only when the whole list is known.
        QList<qint64> members;
        qint64 id = 3001;
        // Stores a user under the next free id and notes it as a member. The first entry of
        // `logins` becomes the main login, so the order of that list matters; an empty list gives
        // an empty login.
        auto add = [&](const QString &nick, const Json &logins, const char *type) {
            const std::string login =
                logins.empty() ? std::string() : logins[0]["login"].get<std::string>();
            const Json doc{{"id", id},           {"saId", 500 + id},           {"login", login},
                           {"status", "active"}, {"nick", nick.toStdString()}, {"type", type},
                           {"logins", logins}};
            store.exec(QStringLiteral("INSERT INTO users (id, doc) VALUES (?, ?)"),
                       {id, DevStore::dump(doc)});
            members << id++;
        };
        auto email = [](int n) {
            return Json::array({{{"login", "person" + std::to_string(n) + "@people.zelvaro.test"},
                                 {"type", "email"}}});
        };
        // Counts the names and also supplies the numbers in their logins. It is 15 after the fixed
        // nicks, so the generated names use 16 to 303, clear of the 900 and 901 given to the
        // service accounts.
        int n = 0;
        for (const char *nick : fixed) {
            // The first person has a login of a different pattern, so it can be typed without
            // knowing a number.
            const Json logins =
                n == 0 ? Json::array({{{"login", "paula@zelvaro.test"}, {"type", "email"}}})
                       : email(n);
            add(QString::fromUtf8(nick), logins, "user");
            ++n;
        }
        // The phone login whose text must stay one "tel" path.
        add(QStringLiteral("Phoebe Query"),
            Json::array({{{"login", "+1 555 0100?body=x"}, {"type", "phone"}},
                         {{"login", "phoebe@people.zelvaro.test"}, {"type", "email"}}}),
            "user");
        add(QStringLiteral("Directory Sync"), email(900), "api");
        add(QStringLiteral("Import Robot"), email(901), "api");
        for (const char *f : first) {
            for (const char *l : last) {
                const QString nick =
                    QString::fromLatin1(f) + QLatin1Char(' ') + QString::fromLatin1(l);
                if (++n % 5 == 0)
                    add(nick,
                        Json::array(
                            {{{"login", "+1 555 01" + std::to_string(n)}, {"type", "phone"}}}),
                        "user");
                else
                    add(nick, email(n), "user");
            }
        }
        workspace(acc, "People Directory", members);
        // These ids are the first five of the fixed nicks, by position. User 3005, the one with
        // the empty nick, is in the second group.
        group(301, acc, "Front Desk", {3001, 3002, 3003});
        group(302, acc, "Ünited Support", {3004, 3005});
        form(3001, acc, true, "Events", "events");
        form(3002, acc, true, "Streams", "streams");
        form(3003, acc, true, "Scripts", "scripts");
        form(3010, acc, false, "Requests", "requests");
    }

    // ---- Notification pages (Grace) -----------------------------------------
    // "ws-inbox": 59 entries of every kind another user's action makes, so a
    // client pages 30 + 29; "ws-echo": 40 rows whose second page (from 30)
    // repeats five ids of the first, as a server whose list shifted does.
    void notificationPages()
    {
        // Both users come from kUsers. The entries are addressed to user 7 and describe actions of
        // user 2, who owns the two events.
        const qint64 grace = 7;
        const qint64 bruno = 2;
        const char *const kinds[] = {"comment", "newEvent", "sign", "done", "reject", "newAccess"};
        const QString inbox = QStringLiteral("ws-inbox");
        workspace(inbox, "Inbox Works", {grace, bruno});
        form(6001, inbox, true, "Events", "events");
        form(6003, inbox, true, "Scripts", "scripts");
        actor(QStringLiteral("inbox-event"), inbox, 6001, bruno, {}, QStringLiteral("Inbox review"),
              Json{{"startDate", now}}, now - 86400 * 3);
        grant(QStringLiteral("inbox-event"), grace, false, false, true, true);
        // The six kinds take turns, and entries are 30 minutes apart, newest first. Entries 0 to
        // 19 are unread and the remaining 39 are read.
        for (int i = 0; i < 59; ++i) {
            const std::string id = "inbox-n" + std::to_string(i);
            notificationRow(inbox, id, id, kinds[i % 6], now - 1800 * (i + 1), i >= 20);
        }
        const QString echo = QStringLiteral("ws-echo");
        workspace(echo, "Echo Works", {grace, bruno});
        form(6101, echo, true, "Events", "events");
        actor(QStringLiteral("echo-event"), echo, 6101, bruno, {}, QStringLiteral("Echo sync"),
              Json{{"startDate", now}}, now - 86400 * 3);
        grant(QStringLiteral("echo-event"), grace, false, false, false, false);
        // The row ids stay distinct while the entry ids repeat: row 32 shows "echo-n27". Title,
        // kind and read state are the same in all 40 rows, but the times still differ.
        for (int i = 0; i < 40; ++i) {
            // Rows 30 to 34 carry the ids of rows 25 to 29 (the end of page one).
            const int shown = i >= 30 && i < 35 ? i - 5 : i;
            notificationRow(echo, "echo-row" + std::to_string(i), "echo-n" + std::to_string(shown),
                            "comment", now - 1800 * (i + 1), false);
        }
    }

    // One stored entry of Grace's from Bruno about the workspace's event; rowId
    // keys the table, entryId is what the client sees.
    void notificationRow(const QString &acc, const std::string &rowId, const std::string &entryId,
                         const char *type, qint64 created, bool read)
    {
        // Any workspace other than "ws-inbox" is taken to be "ws-echo", here and for the title
        // below. A third workspace would need its own case in both places.
        const QString actorId = acc == QLatin1String("ws-inbox") ? QStringLiteral("inbox-event")
                                                                 : QStringLiteral("echo-event");
        // Rows lie exactly 1800 seconds apart, so created / 1800 changes by one from row to row
        // and the texts cycle through the ten lines. Where the cycle starts depends on the time of
        // seeding.
        const Json entry{{"id", entryId},
                         {"accId", acc.toStdString()},
                         {"actorId", actorId.toStdString()},
                         {"type", type},
                         {"chatType", ""},
                         {"title", acc == QLatin1String("ws-inbox") ? "Inbox review" : "Echo sync"},
                         {"description", kLines[(created / 1800) % 10]},
                         {"ownerId", 2},
                         {"ownerName", "Bruno Keller"},
                         {"ownerAvatar", ""},
                         {"createdAt", created}};
        // The recipient is fixed to user 7. A read entry was read one minute after it was created,
        // and 0 stands for unread.
        store.exec(QStringLiteral("INSERT INTO notifications VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {QString::fromStdString(rowId), acc, 7, actorId, created,
                    read ? created + 60 : 0, DevStore::dump(entry)});
    }
};
} // namespace

// Runs the seeding steps in an order they depend on: users, workspaces and forms first, then the
// fixtures, then the generated activity. The inserts use fixed ids, and nothing here clears the
// store beforehand. The files go to filesDir as the steps run, outside the database transaction.
void seedDemo(DevStore &store, const QString &filesDir)
{
    store.transaction();
    // One seeder serves all the steps, so they share its clock reading, random sequence and
    // reaction counter.
    Seeder s{store, filesDir};
    for (const SeedUser &u : kUsers)
        s.user(u);
    s.workspace(QStringLiteral("ws-acme"), "Acme Studio", {1, 2, 3, 4, 5, 6, 7, 8, 9});
    s.workspace(QStringLiteral("ws-north"), "North Lab", {1, 2, 3, 5});
    // A workspace whose forms include no "Events" form: its event and chat
    // lists cannot be asked for, its people can.
    s.workspace(QStringLiteral("ws-formless"), "Formless Studio", {6});
    s.group(101, QStringLiteral("ws-acme"), "Design", {1, 3, 7});
    s.group(102, QStringLiteral("ws-acme"), "Engineering", {2, 4, 6, 8});
    s.group(201, QStringLiteral("ws-north"), "Research", {1, 2, 3, 5});
    // The form ids follow a pattern that other steps rely on: base + 1 is Events, + 2 Streams, + 3
    // Scripts and + 10 Requests, hence 1001 and 1003 in fixtures() and 1010 in presets().
    for (const auto &[base, acc] :
         {std::pair<qint64, const char *>{1000, "ws-acme"}, {2000, "ws-north"}}) {
        const QString a = QString::fromLatin1(acc);
        s.form(base + 1, a, true, "Events", "events");
        s.form(base + 2, a, true, "Streams", "streams");
        s.form(base + 3, a, true, "Scripts", "scripts");
        s.form(base + 10, a, false, "Requests", "requests");
    }
    s.form(3010, QStringLiteral("ws-formless"), false, "Requests", "requests");
    // Must stay ahead of populate(), which looks for an existing chat of users 1 and 2, and whose
    // draws continue from where the fixtures stopped.
    s.fixtures();
    seedSmartPages(store, s.now);
    // User 9, the service account, is left out, so it owns no generated events and writes no
    // comments in them.
    s.populate(QStringLiteral("ws-acme"), 1000, {1, 2, 3, 4, 5, 6, 7, 8}, 220, 60);
    // This is the last step of the seeder that draws random numbers. A further step can be added
    // after it without changing the generated events and chats.
    s.populate(QStringLiteral("ws-north"), 2000, {1, 2, 3, 5}, 70, 15);
    s.markupTexts();
    s.peopleDirectory();
    s.linkWorkspaces();
    s.notificationPages();
    s.editorScripts();
    // The acme "Requests" form grants access in advance; its "Events" form does not.
    s.presets(1010, Json::array({{{"userId", 2},
                                  {"privs",
                                   {{"view", true},
                                    {"modify", false},
                                    {"remove", false},
                                    {"sign", true},
                                    {"execute", false}}}},
                                 {{"userId", 7},
                                  {"privs",
                                   {{"view", true},
                                    {"modify", true},
                                    {"remove", false},
                                    {"sign", false},
                                    {"execute", false}}}}}));
    // --- Demo chats of the message views (their own file) ---
    seedDemoChats(store, filesDir);
    // --- end of the demo chats ---
    // --- Demo files of the attachment list and viewers (their own file) ---
    seedDemoAttachments(store, filesDir);
    // --- end of the demo files ---
    // --- Events of the event screen (their own file) ---
    seedEventScreenDemo(store, filesDir, s.now);
    // --- end of the event screen's events ---
    store.commit();
}

} // namespace zeldev
