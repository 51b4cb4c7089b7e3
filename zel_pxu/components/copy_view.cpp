/*
 * Builds a row with a title and a copy button; a click puts the props' value on the clipboard and
 * shows the notification text as a toast.
 */
#include "components/pxu_components.h"
#include "core/pxu_props.h"
#include "widgets/platform_utils.h"
#include "widgets/zel_pxu_icon.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace pxu {

namespace {
class CopyViewBuilder : public PxuWidgetBuilder
{
public:
    std::shared_ptr<PropsBase> props(const Json &map) const override { return readCopyProps(map); }
    QWidget *build(ZelPxuState &, const ZelPxuParent &,
                   const std::shared_ptr<PropsBase> &base) const override
    {
        auto p = std::static_pointer_cast<CopyProps>(base);
        // Has no parent yet, so the caller takes it over. The label and button are its children
        // and are deleted with it.
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("pxu_copy"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        auto *title = new QLabel(p->title, row);
        title->setTextFormat(Qt::PlainText);
        layout->addWidget(title);
        auto *button = new QToolButton(row);
        button->setObjectName(QStringLiteral("pxu_copy_button"));
        button->setIcon(
            ZelPxuIcon::icon(QStringLiteral("copy"), row->palette().color(QPalette::ButtonText)));
        // The button shows only an icon, so assistive tools need a name to announce.
        button->setAccessibleName(QStringLiteral("Copy"));
        layout->addWidget(button);
        // Takes up the spare width, which keeps the button right beside the title.
        layout->addStretch();
        // Capturing the shared pointer by value keeps the props alive for as long as the
        // connection exists. With the button as context, the connection ends when the button is
        // destroyed.
        QObject::connect(button, &QToolButton::clicked, button, [p, button] {
            QGuiApplication::clipboard()->setText(p->value);
            PlatformUtils::toast(button, p->notificationText);
        });
        return row;
    }
};
} // namespace

std::unique_ptr<PxuWidgetBuilder> makeCopyViewBuilder()
{
    return std::make_unique<CopyViewBuilder>();
}

} // namespace pxu
