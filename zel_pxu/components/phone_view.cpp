/*
 * Edits a phone number as a country code and a number that are held together as one value. The
 * starting pair comes from the props unless the base class kept an object from before, and later
 * edits go back through keepHeld(). The value is stored as two separate fields, but the check runs
 * on both joined into one string. Messages share one hint line, and an error outlines both inputs.
 */
#include "components/phone_view.h"

#include "components/pxu_components.h"
#include "widgets/hint_text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace pxu {

namespace {
class PhoneViewBuilder : public PxuWidgetBuilder
{
public:
    std::shared_ptr<PropsBase> props(const Json &map) const override { return readPhoneProps(map); }
    QWidget *build(ZelPxuState &state, const ZelPxuParent &parent,
                   const std::shared_ptr<PropsBase> &base) const override
    {
        return new PxuPhoneView(state, parent, std::static_pointer_cast<PhoneProps>(base));
    }
};
} // namespace

PxuPhoneView::PxuPhoneView(ZelPxuState &state, const ZelPxuParent &parent,
                           std::shared_ptr<PhoneProps> props, QWidget *widgetParent)
    : PxuInputView(state, parent, props, widgetParent)
    , m_phone(std::move(props))
    , m_check(m_phone->pattern)
    , m_code(m_phone->countryCode)
{
    setObjectName(QStringLiteral("pxu_phone"));
    QString number = m_phone->number;
    // A kept object wins over the props, even where its fields are empty; a kept value of another
    // kind is ignored.
    if (const Json *held = kept(); held && held->is_object()) {
        m_code = readTextForm(*held, "countryCode");
        number = readTextForm(*held, "number");
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!m_phone->title.isEmpty()) {
        auto *title = new QLabel(m_phone->title, this);
        title->setTextFormat(Qt::PlainText);
        QFont f = title->font();
        f.setPixelSize(16);
        title->setFont(f);
        layout->addWidget(title);
        layout->addSpacing(6);
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_box = new QComboBox(this);
    m_box->setObjectName(QStringLiteral("pxu_phone_code"));
    m_box->setFixedWidth(110);
    m_box->setMinimumHeight(36);
    m_box->setAccessibleName(QStringLiteral("Country code"));
    for (const QString &code : m_phone->options)
        m_box->addItem(code);
    // A code no option carries stays held and written; the box shows no entry.
    m_box->setCurrentIndex(int(m_phone->options.indexOf(m_code)));
    // The signal activated comes from user choices only, so setting the index above does not write
    // to the store.
    connect(m_box, &QComboBox::activated, this, [this](int index) {
        m_code = m_phone->options.value(index);
        keepHeld();
    });
    row->addWidget(m_box, 0, Qt::AlignTop);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("pxu_phone_number"));
    m_number->setMinimumHeight(36);
    // Set before textChanged is connected, so the starting number is shown without being written
    // back.
    m_number->setText(number);
    connect(m_number, &QLineEdit::textChanged, this, &PxuPhoneView::keepHeld);
    m_number->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    if (m_phone->title.isEmpty()) {
        m_number->setPlaceholderText(QStringLiteral("Phone number"));
        m_number->setAccessibleName(QStringLiteral("Phone number"));
    } else {
        m_number->setAccessibleName(m_phone->title);
    }
    // Digits only, at most 15: the filter acts on the whole text at each edit.
    connect(m_number, &QLineEdit::textEdited, this, [this](const QString &text) {
        // The signal textEdited is not sent for setText, so the correction below does not run this
        // filter again. It does send textChanged, which makes the filtered number the one that is
        // held.
        const QString filtered = phoneNumberFilter(text);
        if (filtered != text) {
            // Read before setText, which moves the cursor to the end, and limited afterwards
            // because the filtered text can be shorter.
            const int cursor = m_number->cursorPosition();
            m_number->setText(filtered);
            m_number->setCursorPosition(std::min(cursor, int(filtered.size())));
        }
    });
    row->addWidget(m_number, 1, Qt::AlignTop);
    layout->addLayout(row);
    m_hint = new HintText(this);
    layout->addWidget(m_hint);
    // Comes last because it needs the box, the number field and the hint to exist.
    refreshMessages();
}

QString PxuPhoneView::fullNumber() const
{
    // The parts are joined without a separator: "+49" and "170" give "+49170".
    return m_code + m_number->text();
}

Json PxuPhoneView::currentValue() const
{
    Json value = Json::object();
    // The constructor reads the kept value back by these same two keys, so they have to change
    // together.
    value["countryCode"] = m_code.toStdString();
    value["number"] = m_number->text().toStdString();
    return value;
}

void PxuPhoneView::keepHeld()
{
    keep(currentValue());
}

std::optional<QString> PxuPhoneView::check() const
{
    // "disabled" plays no part in this check.
    return m_check.check(fullNumber(), m_phone->required, m_phone->errorMsg);
}

void PxuPhoneView::refreshMessages()
{
    const auto hint = hintLine(m_checkError, *m_phone);
    m_hint->setHint(hint);
    const bool error = hint && hint->error;
    m_box->setStyleSheet(HintText::outline(QStringLiteral("QComboBox"), error));
    m_number->setStyleSheet(HintText::outline(QStringLiteral("QLineEdit"), error));
}

std::unique_ptr<PxuWidgetBuilder> makePhoneViewBuilder()
{
    return std::make_unique<PhoneViewBuilder>();
}

} // namespace pxu
