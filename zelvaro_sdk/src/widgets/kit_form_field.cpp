/*
 * Builds a form field from its options: an optional label, a filled box with the editor and
 * suffix, and an error line below. The editor is a line edit or a multi-line edit, and the other
 * pointer stays null, which the later methods use to tell the two apart. The result of validate is
 * kept in m_error, which drives both the error line and the fill of the box.
 */
#include "kit_form_field.h"

#include "kit_field_label.h"
#include "zel_paint.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zel {

namespace {
// Paints the fill for its owner and asks for the colour at each paint, so it holds no error state.
// The owner is also its parent through the layout and therefore outlives it.
class FieldBox : public ZelWidget
{
public:
    // Only stores the pointer, since the owner is still under construction at this point.
    explicit FieldBox(KitFormField *owner)
        : m_owner(owner)
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        zelPaintBox(p, QRectF(rect()), 10, m_owner->fillColor());
    }

private:
    KitFormField *m_owner;
};
} // namespace

KitFormField::KitFormField(Options options, QWidget *parent)
    : ZelWidget(parent)
    , m_o(std::move(options))
    , m_box(new FieldBox(this))
    , m_errorLabel(zelMakeLabel({}))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(m_o.padding);
    column->setSpacing(0);
    if (!m_o.label.isEmpty()) {
        m_label = new KitFieldLabel(m_o.label);
        column->addWidget(m_label);
    }
    auto *row = new QHBoxLayout(m_box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    QWidget *editor;
    // A limit of 1 gives a line edit, a limit of 4 a multi-line edit; the controller is used only
    // in the first case.
    if (m_o.maxLines > 1) {
        m_multi = new QPlainTextEdit;
        m_multi->setFrameShape(QFrame::NoFrame);
        m_multi->setPlaceholderText(m_o.hint);
        m_multi->setReadOnly(m_o.readOnly);
        editor = m_multi;
    } else {
        m_line = m_o.controller ? m_o.controller : new QLineEdit;
        m_line->setFrame(false);
        m_line->setPlaceholderText(m_o.hint);
        m_line->setReadOnly(m_o.readOnly);
        editor = m_line;
    }
    editor->installEventFilter(this);
    row->addWidget(editor, 1);
    if (m_o.suffix)
        row->addWidget(m_o.suffix);
    m_box->setMinimumHeight(44);
    column->addWidget(m_box);
    m_errorLabel->setContentsMargins(12, 4, 12, 0);
    m_errorLabel->setWordWrap(true);
    // Hidden, the error line takes no height until validate finds an error.
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);
}

QWidget *KitFormField::editor() const
{
    return m_line ? static_cast<QWidget *>(m_line) : m_multi;
}

QString KitFormField::text() const
{
    return m_line ? m_line->text() : m_multi->toPlainText();
}

void KitFormField::setText(const QString &text)
{
    if (m_line)
        m_line->setText(text);
    else
        m_multi->setPlainText(text);
}

bool KitFormField::validate()
{
    // Without a validator the error becomes empty, so the field counts as valid and an earlier
    // error is cleared.
    m_error = m_o.validator ? m_o.validator(text()) : QString();
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    // The fill depends on m_error, and the box has to be told to repaint with it.
    m_box->update();
    return m_error.isEmpty();
}

ZelColor KitFormField::fillColor() const
{
    return showsError() ? zel().error.subtle : zel().fieldFill;
}

void KitFormField::applyTheme()
{
    const ZelColors &c = zel();
    const QString css = QStringLiteral("background: transparent; border: none; padding: 0px;"
                                       " color: %1;")
                            .arg(c.textPrimary.q().name(QColor::HexArgb));
    if (m_line) {
        m_line->setFont(zelText().bodyLarge.font());
        m_line->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(css));
    } else {
        // The font comes before the heights, because they are computed from its line spacing.
        m_multi->setFont(zelText().bodyLarge.font());
        m_multi->setStyleSheet(QStringLiteral("QPlainTextEdit { %1 }").arg(css));
        const int line = QFontMetrics(m_multi->font()).lineSpacing();
        // With a line spacing of 20, minLines 2 and maxLines 5, the height may range from 44 to
        // 104. A minLines of 0 counts as 1.
        m_multi->setMinimumHeight(line * std::max(1, m_o.minLines) + 4);
        m_multi->setMaximumHeight(line * m_o.maxLines + 4);
    }
    zelStyleLabel(m_errorLabel, zelText().bodySmall, c.error.text);
}

bool KitFormField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == editor() && event->type() == QEvent::MouseButtonRelease && m_o.onTap)
        m_o.onTap();
    // The event still goes to the base filter, whose result decides whether the editor receives
    // it.
    return ZelWidget::eventFilter(watched, event);
}

} // namespace zel
