/*
 * Writes demo conversations straight into the database: a chat is an actor row with access rows
 * for its members, and its messages and acts are reactions that point to the chat and, for
 * replies, to a parent. One seeder is shared by all the chats, because its counter produces the
 * reaction ids. A chat row has to be inserted before its entries, since each entry also moves the
 * chat's update time forward. Messages with files need the id returned for the message, and read
 * marks are set from the times the loops reach. Times start in the past and are counted from one
 * clock reading.
 */
#include "seed_chats.h"

#include "dev_store.h"
#include "rpc_context.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

namespace zeldev {

namespace {
const QString kAcc = QStringLiteral("ws-acme");
constexpr qint64 kEventsForm = 1001;
constexpr qint64 kAssistant = 9;

// Picked with an index modulo 10, so the number of texts has to stay in step with the % 10 in the
// loops. In the long thread the same remainder also selects the kind of entry, so reordering the
// texts changes which one is a reply or gets edited. They hold an emoji and Japanese, hence
// QString::fromUtf8 at each use.
const char *const kTexts[] = {
    "Morning! Status update in five.",
    "[b]Blocker:[/b] the build on the release branch is red.",
    "[url=zel-user:3]@Chiara Rossi[/url] can you check the copy?",
    "Link for later: [url=https://example.org/spec]the spec[/url]",
    "[code]make release VERSION=2.4[/code]",
    "👍",
    "[ul][*]tests[*]notes[*]tag[/ul]",
    "Ok, merging after lunch.",
    "Long one: we agreed to keep the old flow for existing users, move new sign-ups to the "
    "new one, and look at the numbers again in two weeks before deciding anything else.",
    "こんにちは、資料を共有します。",
};

// Holds the store by reference and must not outlive it. counter runs on across all chats seeded
// through the same object; a second seeder on the same store would start again at dc000001 and
// repeat ids.
struct ChatSeeder
{
    DevStore &store;
    QString filesDir;
    qint64 now = nowSeconds();
    int counter = 0;

    // Creates the chat and one access row for each member. The owner gets rights only through that
    // list, so owner has to be among members. Other members get view alone; their messages are
    // still possible because entries are inserted directly, without a check of rights.
    void chat(const QString &id, const QString &title, qint64 owner, const QList<qint64> &members,
              qint64 created, bool frozen)
    {
        Json doc{{"description", ""}, {"data", {{"chatType", "group"}}}};
        if (frozen)
            doc["freeze"] = true;
        store.exec(QStringLiteral("INSERT INTO actors VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {id, kAcc, kEventsForm, owner, QString(), title, created, created,
                    DevStore::dump(doc)});
        for (qint64 m : members) {
            const bool own = m == owner;
            // Freezing takes modify from the owner as well but leaves remove, sign and execute, so
            // a frozen chat can still be removed by its owner.
            const Json privs{{"view", true},
                             {"modify", own && !frozen},
                             {"remove", own},
                             {"sign", own},
                             {"execute", own}};
            store.exec(QStringLiteral("INSERT OR REPLACE INTO access VALUES (?, ?, ?)"),
                       {id, m, DevStore::dump(privs)});
        }
    }

    // Inserts one reaction and returns its id, which callers use as the parent of a reply or to
    // attach a file. An edited value of 0 means not edited: both times are then at. An empty
    // parent makes an entry of the top level.
    QString entry(const QString &root, qint64 user, qint64 at, Json doc, const QString &parent = {},
                  qint64 edited = 0)
    {
        // Six padded digits, so ids compared as text keep the order of insertion: dc000009 comes
        // before dc000010.
        const QString id = QStringLiteral("dc%1").arg(++counter, 6, 10, QLatin1Char('0'));
        store.exec(QStringLiteral("INSERT INTO reactions VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {id, kAcc, root, user, parent, at, edited ? edited : at, DevStore::dump(doc)});
        // SQLite's MAX with two arguments keeps the later time, so an entry inserted out of order
        // cannot move the chat back. The time of an edit is not used here, only that of the
        // message.
        store.exec(QStringLiteral("UPDATE actors SET updated_at = MAX(updated_at, ?) WHERE id = ?"),
                   {at, root});
        return id;
    }
    QString comment(const QString &root, qint64 user, qint64 at, const QString &text,
                    const QString &parent = {})
    {
        return entry(root, user, at,
                     Json{{"description", text.toStdString()}, {"data", {{"type", "comment"}}}},
                     parent);
    }
    // Writes a small text file and links it to a message. The number n names the file on disk, so
    // it has to differ between calls, or a later file overwrites an earlier one that another
    // record still points to.
    void attach(const QString &root, const QString &reaction, qint64 owner, int n)
    {
        const QString stored = QStringLiteral("seed-chat-%1.txt").arg(n);
        const QByteArray content = QByteArray("Notes, part ") + QByteArray::number(n) + '\n';
        QFile f(QDir(filesDir).filePath(stored));
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
        store.exec(
            QStringLiteral("INSERT INTO attachments (acc_id, owner_id, title, type, size, bucket, "
                           "file_name, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {kAcc, owner, QStringLiteral("notes-%1.txt").arg(n), QStringLiteral("text/plain"),
             content.size(), QStringLiteral("files"), stored, now - 86400});
        // Read before the link rows are inserted, since those inserts would change
        // last_insert_rowid().
        const qint64 file =
            store.scalar(QStringLiteral("SELECT last_insert_rowid()")).value().toLongLong();
        store.exec(QStringLiteral("INSERT INTO reaction_attachments VALUES (?, ?)"),
                   {reaction, file});
        // The file is linked to the chat as well as to the message, so it can be found from
        // either. OR IGNORE accepts a link that is already there.
        store.exec(QStringLiteral("INSERT OR IGNORE INTO actor_attachments VALUES (?, ?)"),
                   {root, file});
    }

    // A file of any kind on a message of a chat.
    void attachFile(const QString &root, const QString &reaction, qint64 owner,
                    const QString &title, const QString &type, const QByteArray &content)
    {
        // The stored name comes from the title alone, not from the chat or message. Titles
        // therefore have to differ between calls, as the four in showcase() do.
        const QString stored = QStringLiteral("seed-chat-") + title;
        QFile f(QDir(filesDir).filePath(stored));
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
        store.exec(
            QStringLiteral("INSERT INTO attachments (acc_id, owner_id, title, type, size, bucket, "
                           "file_name, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {kAcc, owner, title, type, content.size(), QStringLiteral("files"), stored,
             now - 3600});
        const qint64 file =
            store.scalar(QStringLiteral("SELECT last_insert_rowid()")).value().toLongLong();
        store.exec(QStringLiteral("INSERT INTO reaction_attachments VALUES (?, ?)"),
                   {reaction, file});
        store.exec(QStringLiteral("INSERT OR IGNORE INTO actor_attachments VALUES (?, ?)"),
                   {root, file});
    }

    // The newest part of the thread of every kind: one of each thing the
    // message views draw, in the last two hours.
    void showcase(const QString &id)
    {
        // Entries advance t by 60 seconds, with two shorter steps, so the 23 of them run from now
        // - 7140 to now - 5890. Each call moves t itself, so inserting an entry shifts the ones
        // after it.
        qint64 t = now - 7200;
        // Builds an act without text. The keys of extra are merged into data after the type, so
        // Json{{"rating", 4}} gives a type and a rating side by side; t is captured by reference
        // and moves on for the caller too.
        auto act = [&](qint64 user, const char *type, Json extra = Json::object()) {
            Json data{{"type", type}};
            data.update(extra);
            return entry(id, user, t += 60, Json{{"description", ""}, {"data", data}});
        };
        act(2, "view");
        act(3, "rating", Json{{"rating", 4}});
        act(2, "sign");
        act(3, "done");
        // Written without act(), which leaves the description empty, because this refusal carries
        // a reason.
        entry(id, 4, t += 60,
              Json{{"description", "Not this week."}, {"data", {{"type", "reject"}}}});
        act(2, "ds"); // an act without a view of its own
        const QString image = comment(id, 3, t += 60, QStringLiteral("New [i]header[/i] sketch:"));
        attachFile(id, image, 3, QStringLiteral("header-sketch.png"), QStringLiteral("image/png"),
                   picture());
        const QString guide = comment(id, 2, t += 60, QStringLiteral("The brand guide, as PDF."));
        attachFile(id, guide, 2, QStringLiteral("brand-guide.pdf"),
                   QStringLiteral("application/pdf"), pdfFile());
        const QString notes = comment(id, 4, t += 60, QStringLiteral("Meeting notes"));
        attachFile(id, notes, 4, QStringLiteral("meeting-notes.txt"), QStringLiteral("text/plain"),
                   QByteArray("Decisions:\n- ship on Friday\n"));
        // A null text becomes an empty description, so the file is all the message has. The next
        // message replies to it, which gives a parent without any text to show.
        const QString onlyFile = comment(id, 3, t += 60, QString());
        attachFile(id, onlyFile, 3, QStringLiteral("mockup.png"), QStringLiteral("image/png"),
                   picture());
        comment(id, 1, t += 60, QStringLiteral("Looks good to me."), onlyFile);
        const QString build = comment(
            id, 2, t += 60, QStringLiteral("The build on the release branch is red again."));
        // The quote is copied literally from the parent, "The build on the release branch is red
        // again.", where it occurs once. If that text changes, the quote has to change with it.
        entry(id, 4, t += 60,
              Json{{"description", "Which build?"},
                   {"data",
                    {{"type", "comment"}, {"quote", "the release branch"}, {"quoteIndex", 0}}}},
              build);
        comment(id, 3, t += 60,
                QStringLiteral("[b]Plan for Friday[/b][ul][*]freeze the branch[*]run the "
                               "[icode]smoke[/icode] tests[*]tag[/ul]"));
        comment(id, 2, t += 60,
                QStringLiteral("[md]\n## Checklist\n1. notes\n2. `make release`\n[/md]"));
        comment(id, 1, t += 60,
                QStringLiteral("See https://example.org/plan and ask [user=3]Chiara Rossi[/user] "
                               "about [event=acme-event-kickoff]Project kickoff[/event]."));
        // Same user as the message before and only 30 seconds later, where the other messages are
        // a minute apart.
        comment(id, 1, t += 30, QStringLiteral("Second line of the same thought, grouped."));
        comment(id, 4, t += 60, QString::fromUtf8("مرحبا بالجميع، الاجتماع غدا في العاشرة."));
        comment(id, 4, t += 60, QString::fromUtf8("שלום לכולם, נתראה מחר."));
        // The script is named beside data, not inside it, and autorun sits in its own settings
        // object.
        entry(id, 1, t += 60,
              Json{{"description", "Please fill in the survey."},
                   {"data", {{"type", "comment"}}},
                   {"appId", "acme-script-survey"},
                   {"appSettings", {{"autorun", true}}}});
        // Only an entry in the thread: the chat was created with frozen false and entry() does not
        // touch its document, so no freeze flag is set.
        entry(id, 1, t += 60, Json{{"description", ""}, {"data", {{"type", "freeze"}}}});
        // The id is kept because the assistant's answer is attached to this prompt as its parent.
        // The context names the chat itself, by route and by id.
        const QString prompt = entry(id, 1, t += 60,
                                     Json{{"description", "What is left before Friday?"},
                                          {"data", {{"type", "comment"}}},
                                          {"extra",
                                           {{"mcp", true},
                                            {"context",
                                             {{"route", "/app/chat/" + id.toStdString()},
                                              {"actorId", id.toStdString()}}}}}});
        entry(id, kAssistant, t += 20,
              Json{{"description", "Two things: the smoke tests and the tag."},
                   {"data", {{"type", "comment"}}},
                   {"treeInfo",
                    {{"rootActorId", id.toStdString()},
                     {"extra",
                      {{"aiTurn",
                        {{"status", "completed"},
                         {"deadlineAt", (t + 40) * 1000},
                         {"writtenAt", t * 1000}}}}}}}},
              prompt);
    }

    static QByteArray picture()
    {
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(QColor(0x30, 0xA0, 0xE0));
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF4, 0xA2, 0x3C));
        p.drawEllipse(QRect(40, 20, 40, 40));
        // Finishes the drawing before save() encodes the image.
        p.end();
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        image.save(&out, "PNG");
        return out.data();
    }

    static QByteArray pdfFile()
    {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        {
            // Painter and writer live in this scope so that both are destroyed, and the PDF
            // completed, before the buffer is read.
            QPdfWriter writer(&out);
            writer.setPageSize(QPageSize(QPageSize::A4));
            QPainter p(&writer);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x2B, 0x5F, 0xA8));
            p.drawRect(QRect(writer.width() / 10, writer.height() / 10, writer.width() * 8 / 10,
                             writer.height() / 12));
        }
        return out.data();
    }

    // 15 read messages, then 45 from the others that Alice has not read.
    void unreadChat()
    {
        // Bruno owns this chat, so Alice gets only the view right in it.
        const QString id = QStringLiteral("acme-chat-unread");
        const qint64 start = now - 86400 * 6;
        chat(id, QStringLiteral("Launch war room"), 2, {1, 2, 3}, start, false);
        const qint64 people[] = {1, 2, 3};
        qint64 t = start;
        // The three members take turns, half an hour apart, which brings t to start + 27000.
        for (int i = 0; i < 15; ++i)
            comment(id, people[i % 3], t += 1800, QString::fromUtf8(kTexts[i % 10]));
        // Has to come between the two loops: t is now exactly the time of the fifteenth message,
        // and whatever is written after it counts as unread for Alice.
        store.exec(QStringLiteral("INSERT OR REPLACE INTO reads VALUES (?, ?, ?)"), {id, 1, t});
        // 2 + i % 2 alternates between users 2 and 3, so none of the unread messages is Alice's
        // own. The last one is at start + 67500, still more than five days before now.
        for (int i = 0; i < 45; ++i)
            comment(id, 2 + i % 2, t += 900, QString::fromUtf8(kTexts[(i + 3) % 10]));
    }

    // 500 entries: comments with markup, replies, quotes, files, edits, the
    // acts of members, an AI prompt and its answer; then the showcase.
    void everythingChat()
    {
        const QString id = QStringLiteral("acme-chat-everything");
        const qint64 start = now - 86400 * 40;
        chat(id, QStringLiteral("Everything thread"), 1, {1, 2, 3, 4, 9}, start, false);
        const char *const acts[] = {"rating", "view", "sign", "done", "ds", "reject"};
        // The steps of the loop add up to 2696400 seconds, about 31 of the 40 days. The last entry
        // is thus almost nine days old, and the showcase added afterwards stays the newest part.
        qint64 t = start;
        // Id of the latest message, the parent for replies and quotes. Acts do not change it, so a
        // reply never hangs on an act.
        QString previous;
        int files = 0;
        // The last digit of i selects the kind of entry, so each run of ten has the same pattern;
        // only i = 480 departs from it, with a prompt and an answer in place of one plain message.
        for (int i = 0; i < 500; ++i) {
            // Gaps grow from 60 to 120 minutes and start over every seven entries. Even the
            // shortest leaves room for the answer at t + 10 and the edit at t + 120 before the
            // next entry.
            t += 3600 + (i % 7) * 600;
            const qint64 user = 1 + i % 4;
            const QString text = QString::fromUtf8(kTexts[i % 10]);
            if (i == 480) {
                Json prompt{{"description", "Summarise this thread for me."},
                            {"data", {{"type", "comment"}}},
                            {"extra",
                             {{"mcp", true},
                              {"context",
                               {{"route", "/app/chat/" + id.toStdString()},
                                {"actorId", id.toStdString()}}}}}};
                previous = entry(id, 1, t, prompt);
                // Times of entries are in seconds but those of aiTurn in milliseconds, hence the
                // factor 1000. writtenAt matches the time of the answer, t + 10, and the deadline
                // lies 30 seconds after it.
                Json answer{{"description", "Here is the summary.\n[md]\n## Summary\n- release "
                                            "moved\n- copy checked\n[/md]"},
                            {"data", {{"type", "comment"}}},
                            {"treeInfo",
                             {{"rootActorId", id.toStdString()},
                              {"reasoning",
                               {{"inProgress", false},
                                {"thoughts", Json::array({{{"id", "read"},
                                                           {"text", "Reading the conversation"},
                                                           {"subtitle", "chat"},
                                                           {"count", 2}}})}}},
                              {"extra",
                               {{"aiTurn",
                                 {{"status", "completed"},
                                  {"deadlineAt", (t + 40) * 1000},
                                  {"writtenAt", (t + 10) * 1000}}}}}}}};
                // The returned id is dropped, so previous remains the prompt until the next
                // message replaces it.
                entry(id, kAssistant, t + 10, answer, previous);
                continue;
            }
            switch (i % 10) {
            case 3: { // an act of a member, as its own entry
                // i / 10 counts the runs of ten and steps through the six acts: i = 3 gives
                // rating, 13 view, 53 reject and 63 rating again.
                Json data{{"type", acts[(i / 10) % 6]}};
                if (data["type"] == "rating")
                    data["rating"] = 1 + i % 5;
                entry(id, user, t, Json{{"description", ""}, {"data", data}});
                break;
            }
            case 5: // a reply to the message before
                // The parent is read before previous is overwritten: the reply at i = 5 hangs on
                // the message from i = 4 and then becomes the latest message itself.
                previous = comment(id, user, t, text, previous);
                break;
            case 7: { // a quote of part of an earlier message
                Json data{{"type", "comment"}, {"quote", "the build"}, {"quoteIndex", 0}};
                previous = entry(id, user, t, Json{{"description", "Which build?"}, {"data", data}},
                                 previous);
                break;
            }
            case 8: // an edited message
                // An edit shows only in the second time of the row, two minutes after the first.
                // The empty parent has to be passed to reach that argument.
                previous = entry(id, user, t,
                                 Json{{"description", text.toStdString() + " (edited)"},
                                      {"data", {{"type", "comment"}}}},
                                 {}, t + 120);
                break;
            case 9: // a message with a file
                previous = comment(id, user, t, QStringLiteral("File attached."));
                // Needs the id of the message just written. files grows by one for each run of
                // ten, so the loop stores notes-1.txt to notes-50.txt without repeating a name.
                attach(id, previous, user, ++files);
                break;
            default:
                previous = comment(id, user, t, text);
            }
        }
        showcase(id);
        // Set after the showcase, whose last entry is at now - 5890, so both marks lie later than
        // everything in the thread.
        store.exec(QStringLiteral("INSERT OR REPLACE INTO reads VALUES (?, ?, ?)"), {id, 1, now});
        store.exec(QStringLiteral("INSERT OR REPLACE INTO reads VALUES (?, ?, ?)"),
                   {id, 2, now - 3000});
    }

    void frozenChat()
    {
        const QString id = QStringLiteral("acme-chat-frozen");
        const qint64 start = now - 86400 * 12;
        // The chat is frozen from the start and still takes the messages below, as they are plain
        // inserts. User 2 is a member who never writes.
        chat(id, QStringLiteral("Archived: old roadmap"), 1, {1, 2, 5}, start, true);
        qint64 t = start;
        for (int i = 0; i < 6; ++i)
            comment(id, i % 2 ? 5 : 1, t += 7200, QString::fromUtf8(kTexts[(i + 5) % 10]));
        // The act that closes the chat comes a minute after the last message, at start + 43260,
        // and the read mark below covers it too.
        entry(id, 1, t + 60, Json{{"description", ""}, {"data", {{"type", "freeze"}}}});
        store.exec(QStringLiteral("INSERT OR REPLACE INTO reads VALUES (?, ?, ?)"),
                   {id, 1, t + 60});
    }
};
} // namespace

// Conversations of the AI console of Alice: group chats marked aiConsole with
// a console ref, each a prompt and a finished answer.
void seedConsoleChats(ChatSeeder &s)
{
    // One console chat. id and ref have to differ between entries; prompt serves both as the title
    // and as the first message, and daysAgo sets when the chat starts.
    struct Console
    {
        const char *id;
        const char *ref;
        const char *prompt;
        qint64 daysAgo;
    };
    const Console chats[] = {
        {"acme-ai-console-1", "ai-console-6f1d2a4e-3b7c-4d51-9a0e-5c8b7f2e1a90",
         "Summarize my unread chats", 2},
        {"acme-ai-console-2", "ai-console-0c9e8b7a-6d5f-4e3c-8b2a-1f0e9d8c7b6a",
         "What's on my plate today?", 5},
    };
    for (const Console &c : chats) {
        const qint64 start = s.now - 86400 * c.daysAgo;
        const Json doc{{"description", ""},
                       {"data",
                        {{"startDate", start},
                         {"endDate", start},
                         {"chatType", "group"},
                         {"aiConsole", true}}}};
        // Inserted here and not through chat(), which sets neither the aiConsole mark nor the
        // dates and leaves the fifth value, the ref, as a null string.
        s.store.exec(QStringLiteral("INSERT INTO actors VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {QString::fromLatin1(c.id), kAcc, kEventsForm, 1, QString::fromLatin1(c.ref),
                      QString::fromUtf8(c.prompt), start, start, DevStore::dump(doc)});
        const Json privs{
            {"view", true}, {"modify", true}, {"remove", true}, {"sign", true}, {"execute", true}};
        // Alice is the only one with an access row, although the assistant writes in the chat too.
        s.store.exec(QStringLiteral("INSERT OR REPLACE INTO access VALUES (?, ?, ?)"),
                     {QString::fromLatin1(c.id), 1, DevStore::dump(privs)});
        // The prompt comes 10 seconds after the start and the answer 30 seconds later; its id is
        // needed as the parent of the answer.
        const QString prompt =
            s.comment(QString::fromLatin1(c.id), 1, start + 10, QString::fromUtf8(c.prompt));
        const Json tree{
            {"reasoning",
             {{"inProgress", false},
              {"thoughts",
               Json::array({{{"id", "read"}, {"text", "Reading the workspace"}, {"count", 2}}})}}},
            {"extra", {{"aiTurn", {{"status", "completed"}}}}}};
        s.entry(QString::fromLatin1(c.id), kAssistant, start + 40,
                Json{{"description", "Nothing urgent: two chats wait for you."},
                     {"data", {{"type", "comment"}}},
                     {"treeInfo", tree}},
                prompt);
        // The mark equals the time of the answer, so nothing in a console chat is unread.
        s.store.exec(QStringLiteral("INSERT OR REPLACE INTO reads VALUES (?, ?, ?)"),
                     {QString::fromLatin1(c.id), 1, start + 40});
    }
}

void seedDemoChats(DevStore &store, const QString &filesDir)
{
    // The order of the calls decides the ids: the unread chat takes dc000001 to dc000060, the long
    // thread the next 524, the frozen chat 7 and the consoles the last 4, up to dc000595. A new
    // entry shifts all ids after it.
    ChatSeeder s{store, filesDir};
    s.unreadChat();
    s.everythingChat();
    s.frozenChat();
    seedConsoleChats(s);
}

} // namespace zeldev
