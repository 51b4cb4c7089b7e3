/*
 * Wraps a line edit in a painted box with a search icon and a clear button. The edit's textChanged
 * signal drives syncClear, so typing, code that sets the text and the clear button itself all
 * update the button's visibility in the same way. The edit is made frameless and transparent, and
 * the field paints the box and the focus border in its place. For that it watches the edit's focus
 * events through an event filter.
 */
#include "kit_search_field.h"

#include "app_localizations.h"
#include "utils/zel_ui_hooks.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_paint.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

namespace zel {

// A controller passed in is used as the editor itself, not copied. Adding it to the row makes it a
// child of this field, which then deletes it along with its other children.
KitSearchField::KitSearchField(QLineEdit *controller, QString hint, bool autofocus,
                               QString analyticsSurface, QWidget *parent)
    : ZelWidget(parent)
    , m_edit(controller ? controller : new QLineEdit)
    , m_surface(std::move(analyticsSurface))
    , m_icon(new ZelIcon(zelIconPath("general__search.svg"), 20))
    , m_clear(new QToolButton)
    , m_autofocus(autofocus)
{
    auto *row = new QHBoxLayout(this);
    // No margin at the end: the 18 px clear icon is centred in a 44 px button, which already
    // leaves 13 px on either side.
    row->setContentsMargins(12, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_icon);
    m_edit->setPlaceholderText(hint);
    m_edit->setFrame(false);
    m_edit->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_edit->installEventFilter(this);
    row->addWidget(m_edit, 1);
    m_clear->setFixedSize(44, 44);
    m_clear->setAutoRaise(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    auto *clearIcon = new ZelIcon(zelIconPath("interface__close_circle_1.svg"), 18);
    auto *clearLayout = new QHBoxLayout(m_clear);
    clearLayout->setContentsMargins(0, 0, 0, 0);
    clearLayout->addWidget(clearIcon, 0, Qt::AlignCenter);
    row->addWidget(m_clear);
    setFixedHeight(44);
    connect(m_edit, &QLineEdit::textChanged, this, &KitSearchField::syncClear);
    // The report goes out before the text is emptied. Clearing then emits textChanged, and
    // syncClear hides the button.
    connect(m_clear, &QToolButton::clicked, this, [this] {
        if (!m_surface.isEmpty())
            ZelUiHooks::reportUiControl(QStringLiteral("clear"), m_surface);
        m_edit->clear();
    });
    // A controller may arrive with text in it, and no textChanged would come for that, so the
    // button's first state is set here.
    syncClear();
    retranslate();
    // Focus is requested once control is back in the event loop, after the caller has had the
    // chance to place the field. With m_edit as the context object, the call is dropped if the
    // edit is destroyed first.
    if (autofocus)
        QTimer::singleShot(0, m_edit, [edit = m_edit] { edit->setFocus(); });
}

void KitSearchField::syncClear()
{
    // Spaces count as text, so the button shows for them too.
    m_clear->setVisible(!m_edit->text().isEmpty());
}

void KitSearchField::retranslate()
{
    m_clear->setToolTip(ZelL10nContext::l10n(this).shellClearSearch());
    m_clear->setAccessibleName(m_clear->toolTip());
}

void KitSearchField::applyTheme()
{
    const ZelColors &c = zel();
    m_icon->setColor(c.textDisabled);
    // The clear icon is not kept as a member; it is found as the button's ZelIcon child.
    if (auto *icon = m_clear->findChild<ZelIcon *>())
        icon->setColor(c.textDisabled);
    m_edit->setFont(zelText().bodyLarge.font());
    // HexArgb writes the colour as #AARRGGBB, so a translucent text colour keeps its alpha in the
    // style sheet.
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none;"
                                         " padding: 12px 0px; color: %1; }")
                              .arg(c.textPrimary.q().name(QColor::HexArgb)));
    m_clear->setStyleSheet(
        QStringLiteral("QToolButton { background: transparent; border: none; }"));
}

bool KitSearchField::eventFilter(QObject *watched, QEvent *event)
{
    // The border depends on the edit's focus, and a focus change there does not by itself repaint
    // this parent. The event is only observed and goes on to the edit unless the base class
    // filters it.
    if (watched == m_edit &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return ZelWidget::eventFilter(watched, event);
}

void KitSearchField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Focus is asked of the edit, because that is the widget that receives it.
    const bool focused = m_edit->hasFocus();
    zelPaintBox(p, QRectF(rect()), 12, zel().fieldFill,
                focused ? std::optional<ZelColor>(zel().primary.border) : std::nullopt);
}

} // namespace zel
