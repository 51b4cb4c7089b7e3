/*
 * Turns an edit entry into a text input: a QPlainTextEdit for the multiline kind, a QLineEdit for
 * the other supported kinds, and a plain label for an unsupported type. The field itself holds the
 * text; its changes go to keep(), while currentValue() and check() read it back when asked. Typing
 * in a line also goes through applyFilter(), which rewrites the line when the model changes the
 * text. A date line cannot be typed in and takes its text from a calendar dialog, whose result is
 * also passed to writeNow().
 */
#include "components/edit_view.h"

#include "components/pxu_components.h"
#include "core/pxu_validator.h"
#include "widgets/hint_text.h"
#include "widgets/zel_pxu_icon.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

namespace pxu {

namespace {
using Kind = PxuEditModel::Kind;

QIcon tinted(QWidget *w, const char *name)
{
    return ZelPxuIcon::icon(QString::fromLatin1(name), w->palette().color(QPalette::Text));
}

class EditBuilder : public PxuWidgetBuilder
{
public:
    std::shared_ptr<PropsBase> props(const Json &map) const override { return readEditProps(map); }
    QWidget *build(ZelPxuState &state, const ZelPxuParent &parent,
                   const std::shared_ptr<PropsBase> &base) const override
    {
        auto p = std::static_pointer_cast<EditProps>(base);
        // This test has to come before the view is made: PxuEditView gives any kind other than
        // multiline a line edit, so an unsupported type would turn into an ordinary field.
        if (PxuEditModel::kindOf(p->type) == Kind::unsupported) {
            // No field: no check, nothing written.
            auto *label =
                new QLabel(QStringLiteral("not supported edit component with type: ") + p->type);
            label->setObjectName(QStringLiteral("pxu_edit_unsupported"));
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            return label;
        }
        return new PxuEditView(state, parent, p);
    }
};
} // namespace

PxuEditView::PxuEditView(ZelPxuState &state, const ZelPxuParent &parent,
                         std::shared_ptr<EditProps> props, QWidget *widgetParent)
    : PxuInputView(state, parent, props, widgetParent)
    , m_edit(std::move(props))
    , m_kind(PxuEditModel::kindOf(m_edit->type))
{
    setObjectName(QStringLiteral("pxu_edit"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (!m_edit->title.isEmpty()) {
        m_title = new QLabel(m_edit->title, this);
        m_title->setTextFormat(Qt::PlainText);
        layout->addWidget(m_title);
    }
    // The text lives in the field; the schema's value only starts it.
    const Json *held = kept();
    // A held string wins even when it is empty, so a field the user has cleared does not get the
    // schema's value back.
    const QString start = held && held->is_string()
                              ? QString::fromStdString(held->get<std::string>())
                              : m_edit->value;
    if (m_kind == Kind::multiline) {
        m_multi = new QPlainTextEdit(this);
        // The start text is set before textChanged is connected, so it is not reported to keep()
        // as an edit.
        m_multi->setPlainText(start);
        connect(m_multi, &QPlainTextEdit::textChanged, this,
                [this] { keep(Json(m_multi->toPlainText().toStdString())); });
        m_multi->setAccessibleName(m_edit->title);
        // fitLines() uses this as its upper limit, so it is set before the first call.
        m_maxLines = PxuEditModel::maxLinesOf(m_edit->maxLines);
        m_multi->setStyleSheet(HintText::outline(QStringLiteral("QPlainTextEdit"), false));
        connect(m_multi, &QPlainTextEdit::textChanged, this, &PxuEditView::fitLines);
        // The viewport is watched rather than the field, because its width is the one the text
        // wraps at.
        m_multi->viewport()->installEventFilter(this);
        layout->addWidget(m_multi);
        // The start text was set before the connection, so the first fit has to be asked for.
        fitLines();
    } else {
        m_line = new QLineEdit(this);
        m_line->setText(start);
        connect(m_line, &QLineEdit::textChanged, this,
                [this](const QString &text) { keep(Json(text.toStdString())); });
        m_line->setAccessibleName(m_edit->title);
        m_line->setStyleSheet(HintText::outline(QStringLiteral("QLineEdit"), false));
        m_line->setMinimumHeight(36);
        // Input method hints only steer virtual keyboards. Text typed on a real keyboard or pasted
        // in is handled by applyFilter().
        switch (m_kind) {
        case Kind::intNumber:
            m_line->setInputMethodHints(Qt::ImhDigitsOnly);
            break;
        case Kind::floatNumber:
            m_line->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            break;
        case Kind::email:
            m_line->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText);
            m_line->addAction(tinted(this, "mail"), QLineEdit::LeadingPosition);
            break;
        case Kind::password: {
            m_line->setEchoMode(QLineEdit::Password);
            // No prediction, suggestions or learning of what is typed.
            m_line->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                        Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
            m_line->addAction(tinted(this, "lock"), QLineEdit::LeadingPosition);
            QAction *reveal = m_line->addAction(tinted(this, "eye"), QLineEdit::TrailingPosition);
            reveal->setObjectName(QStringLiteral("pxu_password_toggle"));
            reveal->setToolTip(QStringLiteral("Show"));
            // The old mode is read before the switch, and the icon and tooltip then describe what
            // the next click does. A masked field becomes readable and shows "eye_off" with
            // "Hide".
            connect(reveal, &QAction::triggered, this, [this, reveal] {
                const bool masked = m_line->echoMode() == QLineEdit::Password;
                m_line->setEchoMode(masked ? QLineEdit::Normal : QLineEdit::Password);
                reveal->setIcon(tinted(this, masked ? "eye_off" : "eye"));
                reveal->setToolTip(masked ? QStringLiteral("Hide") : QStringLiteral("Show"));
            });
            break;
        }
        case Kind::phone:
            m_line->setInputMethodHints(Qt::ImhDialableCharactersOnly);
            m_line->addAction(tinted(this, "phone"), QLineEdit::LeadingPosition);
            break;
        case Kind::date:
            // Read-only stops typing but not setText(), which is how the picker fills the field.
            m_line->setReadOnly(true);
            m_line->addAction(tinted(this, "calendar"), QLineEdit::LeadingPosition);
            m_line->installEventFilter(this);
            break;
        default:
            break;
        }
        // textEdited fires for user edits only, unlike textChanged, so the setText() calls in
        // applyFilter() and in the date picker do not start the filter again.
        connect(m_line, &QLineEdit::textEdited, this, &PxuEditView::applyFilter);
        layout->addWidget(m_line);
    }
    m_hint = new HintText(this);
    layout->addWidget(m_hint);
    refreshMessages();
}

QString PxuEditView::text() const
{
    // The constructor makes exactly one of the two fields, so the other pointer stays null.
    return m_multi ? m_multi->toPlainText() : m_line->text();
}

Json PxuEditView::currentValue() const
{
    // The conversion by kind happens only here. keep() gets the plain string, which is the form
    // the constructor restores.
    return PxuEditModel::valueOf(m_kind, text());
}

std::optional<QString> PxuEditView::check() const
{
    // The text as typed, also for the number kinds.
    return PxuValidator::validate(text(), *m_edit);
}

void PxuEditView::refreshMessages()
{
    // The help line shows only while no error line does.
    std::optional<PxuHint> hint;
    // The first match wins: a failed check, then the schema's own error, then the help text. A
    // schema error without a message does not count, so the help text shows and the outline stays
    // normal. With no match the empty hint is still set, which replaces an earlier line.
    if (m_checkError)
        hint = PxuHint{*m_checkError, true};
    else if (m_edit->error && !m_edit->errorMsg.isEmpty())
        hint = PxuHint{m_edit->errorMsg, true};
    else if (!m_edit->helpMsg.isEmpty())
        hint = PxuHint{m_edit->helpMsg, false};
    m_hint->setHint(hint);
    const bool error = hint && hint->error;
    if (m_line)
        m_line->setStyleSheet(HintText::outline(QStringLiteral("QLineEdit"), error));
    else
        m_multi->setStyleSheet(HintText::outline(QStringLiteral("QPlainTextEdit"), error));
}

void PxuEditView::applyFilter(const QString &text)
{
    const QString filtered = PxuEditModel::filter(m_kind, text);
    // Leaving unchanged text alone matters, since setText() moves the cursor to the end and clears
    // the undo history.
    if (filtered == text)
        return;
    // Read before setText() moves it. If the filter turns "12a" into "12" with the cursor at 3,
    // min(3, 2) puts it at 2.
    const int cursor = m_line->cursorPosition();
    m_line->setText(filtered);
    m_line->setCursorPosition(std::min(cursor, int(filtered.size())));
}

int PxuEditView::shownLines() const
{
    // Each paragraph takes as many lines as it wraps to at the field's width.
    QTextDocument *document = m_multi->document();
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    int lines = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        layout->blockBoundingRect(block); // lays the block out when it is not yet
        // Each block counts as at least one line, so a paragraph wrapped to three lines plus an
        // empty one gives 4.
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    }
    return lines;
}

void PxuEditView::fitLines()
{
    const QFontMetrics fm(m_multi->font());
    // With a limit of 5, one line gives 3, four give 4 and nine give 5, after which the text
    // scrolls. std::clamp requires the limit to be at least 3.
    const int lines = std::clamp(shownLines(), 3, m_maxLines);
    // Space around the text on both sides: a frame of 1 and a margin of 4 give 2 + 8 = 10. With a
    // line spacing of 20, three lines then make a height of 60 + 10 + 4 = 74.
    const int frame = 2 * m_multi->frameWidth() + int(m_multi->document()->documentMargin() * 2);
    m_multi->setFixedHeight(lines * fm.lineSpacing() + frame + 4);
}

// A filter runs before the watched widget handles the event, so during a resize the text is still
// wrapped to the old width. That is why fitLines() is queued instead of called directly. The mouse
// release is not consumed and still reaches the field.
bool PxuEditView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_line && m_kind == Kind::date && event->type() == QEvent::MouseButtonRelease)
        openDatePicker();
    // The keyboard opens the picker too: Enter or Space on the focused field.
    if (watched == m_line && m_kind == Kind::date && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            openDatePicker();
            // Consumes the key so that it does not travel on to the field or its parents. Other
            // keys pass through, so Tab still moves the focus.
            return true;
        }
    }
    // Wrapping changes with the width.
    if (m_multi && watched == m_multi->viewport() && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &PxuEditView::fitLines, Qt::QueuedConnection);
    return PxuInputView::eventFilter(watched, event);
}

void PxuEditView::openDatePicker()
{
    // Allows one picker at a time; m_picker stays set until the dialog is destroyed.
    if (m_picker)
        return;
    m_picker = new QDialog(this);
    m_picker->setObjectName(QStringLiteral("pxu_date_picker"));
    m_picker->setWindowTitle(m_edit->title);
    // Closing deletes the dialog, and the destroyed handler below then clears m_picker. Without
    // either of the two, the check above would block the next opening.
    m_picker->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(m_picker);
    auto *calendar = new QCalendarWidget(m_picker);
    // Set before the selected date, so that the range is already in force when that date arrives.
    calendar->setDateRange(PxuEditModel::kFirstDate, PxuEditModel::kLastDate);
    // A start date outside the range is clamped by the calendar itself.
    calendar->setSelectedDate(PxuEditModel::startDate(m_line->text(), QDate::currentDate()));
    layout->addWidget(calendar);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, m_picker);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, m_picker, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, m_picker, &QDialog::reject);
    // The calendar is still alive here, because delete-on-close defers the deletion until control
    // returns to the event loop. Cancel does not emit accepted and leaves the text as it was.
    connect(m_picker, &QDialog::accepted, this, [this, calendar] {
        const QString text = PxuEditModel::dateText(calendar->selectedDate());
        // Emits textChanged, so keep() gets the new text before writeNow() is called with the same
        // string.
        m_line->setText(text);
        writeNow(Json(text.toStdString()));
    });
    connect(m_picker, &QObject::destroyed, this, [this] { m_picker = nullptr; });
    // Returns at once instead of waiting for the user, so the result can only arrive through the
    // accepted signal.
    m_picker->open();
}

std::unique_ptr<PxuWidgetBuilder> makeEditBuilder()
{
    return std::make_unique<EditBuilder>();
}

} // namespace pxu
