/*
 * Builds the sign-in splash: a centred column with logo, brand name and message, ending in either
 * the caller's button or a spinner. Which of the two it is gets settled once, in the AuthSplash
 * constructor, and addFooter() later appends to that same column. Texts are set in retranslate(),
 * which both constructors call themselves once their children exist. Label and button colours are
 * set in applyTheme(), while the painted parts read the theme anew at each paint.
 */
#include "screens/auth/auth_splash.h"

#include "app_localizations.h"
#include "widgets/ui/loader_service.h"
#include "widgets/zel_icon.h"
#include "zel_localization_scope.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace zel {

namespace {
constexpr const char *kLogoIcon = "packages/zelvaro_sdk/assets/icons/custom_icons__zelvaro.svg";

// The product logo: a rounded tile with the product icon.
class SplashLogo : public ZelWidget
{
public:
    explicit SplashLogo(QWidget *parent)
        : ZelWidget(parent)
    {
        // The icon's offset centres it in the fixed tile: 22 + 44 + 22 = 88. Change one of these
        // numbers and the others must follow.
        setFixedSize(88, 88);
        auto *icon = new ZelIcon(QString::fromLatin1(kLogoIcon), 44.0, std::nullopt, {}, this);
        icon->setGeometry(22, 22, 44, 44);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(zel().surfaceRaised.q());
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 20, 20);
    }
};

// A small circular progress indicator.
class SplashProgress : public ZelWidget
{
public:
    explicit SplashProgress(QWidget *parent)
        : ZelWidget(parent)
    {
        setObjectName(QStringLiteral("progress"));
        setFixedSize(24, 24);
        // A step of 6 degrees every 16 ms makes 60 ticks a turn, so the arc goes round in about
        // 0.96 s.
        m_timer = startTimer(16);
    }

protected:
    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() == m_timer) {
            m_angle = (m_angle + 6) % 360;
            update();
        }
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(zel().primary.fill.q(), 2.5);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // drawArc() counts in sixteenths of a degree and runs counterclockwise for positive
        // values, so the negated start angle turns the 100-degree arc clockwise. The inset of 2
        // leaves room for half the 2.5 pen, which would otherwise be clipped at the edge.
        p.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -m_angle * 16, 100 * 16);
    }

private:
    int m_timer = 0;
    int m_angle = 0;
};
} // namespace

AuthSignInButton::AuthSignInButton(std::function<void()> onPressed, std::optional<QString> label,
                                   QWidget *parent)
    : ZelWidget(parent)
    , m_label(std::move(label))
    , m_button(new QPushButton(this))
{
    setObjectName(QStringLiteral("AuthSignInButton"));
    m_button->setMinimumHeight(48);
    m_button->setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    // An empty callback is allowed and makes the click do nothing.
    connect(m_button, &QPushButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed)
            onPressed();
    });
    retranslate();
}

void AuthSignInButton::applyTheme()
{
    const ZelColors &c = zel();
    // HexArgb writes #AARRGGBB, a form Qt style sheets read, so a translucent theme colour keeps
    // its alpha.
    m_button->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:12px;"
                       "font-weight:600;padding:0 16px;min-height:48px}"
                       "QPushButton:hover{background:%3}"
                       "QPushButton:pressed{background:%4}")
            .arg(c.primary.fill.q().name(QColor::HexArgb),
                 c.primary.onFill.q().name(QColor::HexArgb),
                 c.primary.fillHover.q().name(QColor::HexArgb),
                 c.primary.fillPressed.q().name(QColor::HexArgb)));
}

void AuthSignInButton::retranslate()
{
    // A label given by the caller stays as it is through language changes; only the default text
    // is looked up again.
    m_button->setText(m_label.value_or(ZelL10nContext::l10n(this).authSignIn()));
}

AuthSplash::AuthSplash(AuthSignInButton *button, std::optional<QString> message, QWidget *parent)
    : ZelWidget(parent)
    , m_message(std::move(message))
    , m_button(button)
    , m_brand(zelMakeLabel(QStringLiteral("Zelvaro"), this))
    , m_text(zelMakeLabel({}, this))
{
    setObjectName(QStringLiteral("AuthSplash"));
    auto *column = new QWidget(this);
    column->setMaximumWidth(420);
    auto *inner = new QVBoxLayout(column);
    // Kept for addFooter(), which reaches the column widget through this layout.
    m_column = inner;
    inner->setSpacing(16);
    inner->addWidget(new SplashLogo(column), 0, Qt::AlignHCenter);
    m_brand->setAlignment(Qt::AlignHCenter);
    m_text->setAlignment(Qt::AlignHCenter);
    m_text->setWordWrap(true);
    m_text->setObjectName(QStringLiteral("message"));
    inner->addWidget(m_brand);
    inner->addWidget(m_text);
    inner->addSpacing(16);
    if (m_button) {
        // From here on the column owns the button and deletes it with the splash, so the caller
        // must not delete or reuse it elsewhere.
        m_button->setParent(column);
        inner->addWidget(m_button);
        m_button->show(); // reparenting hid it
    } else {
        m_progress = new SplashProgress(column);
        inner->addWidget(m_progress, 0, Qt::AlignHCenter);
    }
    auto *outer = new QVBoxLayout(this);
    // Equal stretches above and below keep the column in the vertical middle, and its width stays
    // between 320 and 420.
    outer->addStretch();
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch();
    column->setMinimumWidth(320);
    // Comes after the spinner is made, since retranslate() also gives that its accessible name.
    retranslate();
}

// The column takes ownership of the widget. Each call appends below what is already there, so
// footers show in the order they were added.
void AuthSplash::addFooter(QWidget *widget)
{
    widget->setParent(m_column->parentWidget());
    m_column->addWidget(widget);
    widget->show(); // reparenting hid it
}

QString AuthSplash::messageText() const
{
    return m_text->text();
}

void AuthSplash::applyTheme()
{
    zelStyleLabel(m_brand, zelText().headlineSmall.withSize(24).withWeight(700), zel().textPrimary);
    zelStyleLabel(m_text, zelText().bodyLarge, zel().textSecondary);
}

void AuthSplash::retranslate()
{
    // As with the button's label, a message passed in wins over the translated tagline and is not
    // translated again.
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    m_text->setText(m_message.value_or(l10n.authTagline()));
    if (m_progress)
        m_progress->setAccessibleName(l10n.commonLoading());
}

void AuthSplash::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), zel().surface.q());
}

} // namespace zel
