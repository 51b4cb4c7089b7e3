#pragma once

// A themed window for view tests, and a guard that fails a test on any Qt
// warning printed while views are built, laid out and painted.

#include "zel_theme_context.h"

#include <QStringList>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace zeltest {

class WarningGuard
{
public:
    WarningGuard() { s_messages.clear(), s_previous = qInstallMessageHandler(&handler); }
    ~WarningGuard() { qInstallMessageHandler(s_previous); }
    QStringList messages() const { return s_messages; }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            s_messages << msg;
        if (s_previous)
            s_previous(type, context, msg);
    }
    static inline QStringList s_messages;
    static inline QtMessageHandler s_previous = nullptr;
};

struct ThemedWindow
{
    explicit ThemedWindow(zel::ZelBrightness brightness = zel::ZelBrightness::light,
                          QSize size = QSize(800, 600))
        : root(std::make_unique<QWidget>())
    {
        new zel::ZelThemeScope(root.get(), brightness == zel::ZelBrightness::dark
                                               ? zel::ZelTheme::dark()
                                               : zel::ZelTheme::light());
        layout = new QVBoxLayout(root.get());
        // The window takes no minimum size from its content: the offscreen
        // platform reports every size-hint change of a window as unsupported.
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        root->resize(size);
    }
    template <typename T> T *add(T *widget)
    {
        layout->addWidget(widget);
        return widget;
    }
    void show()
    {
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
        root->grab(); // paints every view once
    }
    std::unique_ptr<QWidget> root;
    QVBoxLayout *layout;
};

// The text a tooltip shows: Qt renders it as HTML when it looks like markup.
inline QString shownToolTip(const QString &tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

} // namespace zeltest
