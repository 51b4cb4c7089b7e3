/*
 * Sizes and paints a rounded notice made of an icon and up to two lines of text. retranslate()
 * fills m_text, which both measuring and painting read. sizeHint() breaks that text within the
 * limit from setMaxWidth(), and paintEvent() breaks it again for the width the widget really got,
 * so both go through lines().
 */
#include "screens/meeting/keys/push_to_talk_pill.h"

#include "app_localizations.h"
#include "screens/meeting/stage/call_stage.h"
#include "widgets/zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace zel {

PushToTalkPill::PushToTalkPill(QWidget *parent)
    : ZelWidget(parent)
{
    setObjectName(QStringLiteral("ptt"));
    // Clicks pass through to the content the notice lies over.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Fills the text now, so that the first sizeHint() has something to measure.
    retranslate();
}

void PushToTalkPill::retranslate()
{
    m_text = ZelL10nContext::l10n(this).callPushToTalk();
    setAccessibleName(m_text);
    updateGeometry();
    update();
    // A live region: the text is announced when it changes or appears.
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void PushToTalkPill::setMaxWidth(int width)
{
    // The floor is 28 + 14 + 8 + 20 = 70, so a very small width still leaves 20 pixels for text
    // and sizeHint() never works with a negative one.
    m_maxWidth = std::max(kPadH * 2 + kIconSize + kGap + 20, width);
    updateGeometry();
}

QFont PushToTalkPill::textFont() const
{
    return zelText().labelLarge.withWeight(600).font();
}

QStringList PushToTalkPill::lines(int textWidth) const
{
    const QFontMetrics metrics(textFont());
    QStringList out;
    QTextLayout layout(m_text, textFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(textWidth);
        // One line is already stored, so this is the second and the loop ends here. simplified()
        // also turns line breaks in the remainder into spaces before it is elided.
        if (out.size() == 1) {
            // The second line takes the rest, elided.
            out << metrics.elidedText(m_text.mid(line.textStart()).simplified(), Qt::ElideRight,
                                      textWidth);
            break;
        }
        out << m_text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

QSize PushToTalkPill::sizeHint() const
{
    const QFontMetrics metrics(textFont());
    const int chrome = kPadH * 2 + kIconSize + kGap;
    const int textWidth = std::min(metrics.horizontalAdvance(m_text) + 1, m_maxWidth - chrome);
    int width = 0;
    const QStringList shown = lines(textWidth);
    for (const QString &line : shown)
        width = std::max(width, metrics.horizontalAdvance(line) + 1);
    const int height = int(shown.size()) * metrics.lineSpacing() + kPadV * 2;
    // The icon sets the least height: one line with a spacing of 12 gives 12 + 16 = 28, which is
    // raised to 14 + 16 = 30.
    return QSize(chrome + width, std::max(height, kIconSize + kPadV * 2));
}

void PushToTalkPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(CallStage::background().withOpacity(0.88)));
    const QRectF box(rect());
    // Half the shorter side rounds the ends fully at one line or two.
    const double radius = std::min(box.height(), box.width()) / 2;
    p.drawRoundedRect(box, radius, radius);
    const QImage icon =
        ZelIconAssets::render(zelIconPath("media__microphone.svg"), kIconSize,
                              ZelColors::dark().palette(3).at(7), devicePixelRatioF());
    p.drawImage(QRectF(kPadH, (height() - kIconSize) / 2.0, kIconSize, kIconSize), icon);
    const QFontMetrics metrics(textFont());
    const int left = kPadH + kIconSize + kGap;
    const int textWidth = width() - left - kPadH;
    const QStringList shown = lines(textWidth);
    p.setPen(QColor(CallStage::white()));
    p.setFont(textFont());
    // Centres the block of lines: two lines of 16 in a height of 48 start at (48 - 32) / 2 = 8.
    int y = (height() - int(shown.size()) * metrics.lineSpacing()) / 2;
    for (const QString &line : shown) {
        p.drawText(QRect(left, y, textWidth, metrics.lineSpacing()),
                   Qt::AlignVCenter | Qt::AlignLeft, line);
        y += metrics.lineSpacing();
    }
}

} // namespace zel
