/*
 * Fills the event editor in its two modes, creating and editing, and shows the date picker alone.
 * The editor is driven through its own fields and the handlers named for picked results, so no
 * picker has to be opened. Both editor pages are given a fixed height.
 */
#include "gallery_event_editor.h"

#include "models/zel_actor.h"
#include "screens/event_edit/date_time_picker.h"
#include "screens/event_edit/editor_dates.h"
#include "screens/event_edit/event_create_edit_screen.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace zel::gallery {

namespace {
ZelUser person(qint64 id, const char *nick)
{
    ZelUser user;
    user.id = id;
    user.saId = 500 + id;
    user.nick = QString::fromLatin1(nick);
    return user;
}

// Returns the same widget, not a wrapper around it, with its height pinned.
QWidget *framed(QWidget *content, int height)
{
    content->setFixedHeight(height);
    return content;
}
} // namespace

QWidget *eventEditorCreatePage()
{
    // A null actor puts the editor in create mode; the edit page passes an existing one instead.
    auto *editor = new EventCreateEditScreen(nullptr);
    editor->titleText()->setText(QStringLiteral("Quarterly planning"));
    // Dates are typed day first: 05.03.2026 is 5 March, the same moment the picker page starts on.
    editor->startText()->setText(QStringLiteral("05.03.2026 14:30"));
    editor->endText()->setText(QStringLiteral("05.03.2026 16:00"));
    editor->setDescriptionText(QStringLiteral("Goals, budget and the hiring plan."));
    editor->onInvited({person(2, "Bruno Keller"), person(3, "Chiara Rossi")},
                      AccessUserPrivs{true, false, false, true, false});
    // The path leads to no real file, so the size is handed over along with it.
    editor->onFilePicked(FilePickerResult::of(QStringLiteral("/nonexistent/agenda.pdf"), 48213));
    editor->onActorPicked(ZelActorRef{QStringLiteral("c1"), QStringLiteral("Berlin office"),
                                      QStringLiteral("Contacts")});
    editor->onScriptPicked(ZelActorRef{QStringLiteral("s1"), QStringLiteral("Weekly report")});
    return framed(editor, 1700);
}

QWidget *eventEditorEditPage()
{
    // No workspace: nothing is asked of a server.
    auto actor =
        ZelActor::fromJson(Json{{"id", "g-meeting"},
                                {"title", "Design review"},
                                {"description", "Walk through the new header."},
                                {"appId", "s1"},
                                {"data", {{"startDate", 1772717400}, {"endDate", 1772721000}}},
                                {"privs", {{"view", true}, {"modify", true}}}});
    // The meeting runs for 3600 seconds on 5 March 2026, and the form expires at 18:00 the next
    // day. The draft repeats the actor's appId, "s1", so both refer to the same form.
    auto *editor = new EventCreateEditScreen(actor);
    SmartFormDraft draft;
    draft.appId = QStringLiteral("s1");
    draft.title = QStringLiteral("Team survey");
    draft.autorun = false;
    draft.expires = EditorDates::local(QDate(2026, 3, 6), QTime(18, 0));
    editor->setSmartForm(draft);
    return framed(editor, 1200);
}

QWidget *datePickerPage()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 40, 0, 0);
    column->addStretch(1);
    column->addWidget(new DateTimePicker({}, EditorDates::local(QDate(2026, 3, 5), QTime(14, 30))));
    // The extra 40 px equal the top margin, so the picker fits exactly and the stretch above it
    // has nothing left to take.
    page->setFixedHeight(DateTimePicker::kHeight + 40);
    return page;
}

} // namespace zel::gallery
