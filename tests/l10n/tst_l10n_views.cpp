/*
 * Checks that widgets showing translated text follow the language in force, in the main window,
 * nested children and dialogs. A source settles on a locale from the system list or the user's
 * choice, the scope following it announces the change, and views reread their texts when the
 * language change event arrives. Further cases cover how the source ranks its two inputs and what
 * a widget reads with no scope above it. The locale and layout direction are process-wide, so both
 * are reset before each case.
 */
#include "app_localizations.h"
#include "engine/engine.h"
#include "zel_l10n.h"
#include "zel_language_source.h"
#include "zel_localization_scope.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace zel;

namespace {

// A view as the client writes them: it reads its texts through the context
// accessor when built and again on every language change.
class TitleView : public QLabel
{
public:
    explicit TitleView(QWidget *parent = nullptr)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        // A view built without a parent, like header and deep below, has no scope above it yet, so
        // its first text comes from the language in force.
        retranslate();
    }
    // Counts the constructor's run too, so compare it with an earlier reading, not with zero.
    int rebuilds = 0;

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        // QLabel handles other state changes here as well, so the event is passed on whatever its
        // type.
        QLabel::changeEvent(event);
    }

private:
    void retranslate()
    {
        ++rebuilds;
        const AppLocalizations &l10n = ZelL10nContext::l10n(this);
        // The language's own name comes first, so a case can tell the language with startsWith,
        // such as "Deutsch" for de.
        setText(l10n.languageCurrent() + u" \u00b7 " + l10n.callChatUnread(3));
    }
};

ZelLocale loc(const char *name)
{
    return ZelLocale::fromName(QString::fromLatin1(name));
}

} // namespace

class TestL10nViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        ZelL10n::applyLocale(loc("en"));
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

    void changedLanguageReachesEveryOpenView()
    {
        engine::Engine engine{engine::EngineProject::fromDataFolder()};
        // The source holds a pointer to the engine and the scope under root follows the source, so
        // the declaration order engine, source, root makes destruction run the safe way round.
        ZelLanguageSource source(&engine);

        QWidget root;
        root.resize(480, 240);
        auto *layout = new QVBoxLayout(&root);
        auto *header = new TitleView;
        auto *nested = new QWidget;
        auto *nestedLayout = new QHBoxLayout(nested);
        auto *deep = new TitleView;
        // This view sits two levels below root, so the change has to pass through a plain QWidget.
        nestedLayout->addWidget(deep);
        auto *chooseArabic = new QPushButton(QStringLiteral("ar"));
        auto *followSystem = new QPushButton(QStringLiteral("system"));
        layout->addWidget(header);
        layout->addWidget(nested);
        layout->addWidget(chooseArabic);
        layout->addWidget(followSystem);
        QObject::connect(chooseArabic, &QPushButton::clicked, &source,
                         [&source] { source.setUserLanguage(QStringLiteral("ar")); });
        // An empty string drops the user's choice and goes back to the system languages.
        QObject::connect(followSystem, &QPushButton::clicked, &source,
                         [&source] { source.setUserLanguage(QString()); });

        auto *scope = new ZelLocalizationScope(&root);
        scope->follow(&source);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));

        // A dialog opened over the window belongs to the same scope.
        QDialog dialog(&root);
        auto *dialogView = new TitleView(&dialog);
        dialog.show();

        // The spy starts after follow(), so the counts below cover only later changes: de, ar,
        // then uk.
        QSignalSpy changed(scope, &ZelLocalizationScope::localeChanged);

        // The system reports new preferred languages through the engine.
        Q_EMIT engine.localesChanged(QStringList{QStringLiteral("sr-RS"), QStringLiteral("de-AT")});
        // One report gives one change: sr has no catalogue and is passed over, and de-AT falls
        // back to de.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(ZelL10n::tag(scope->locale()), QStringLiteral("de"));
        for (TitleView *view : {header, deep, dialogView})
            QVERIFY2(view->text().startsWith(QStringLiteral("Deutsch")), qPrintable(view->text()));
        QCOMPARE(ZelL10n::tag(ZelL10n::currentLocale()), QStringLiteral("de"));
        QCOMPARE(root.layoutDirection(), Qt::LeftToRight);

        // The user's choice wins over the system and turns the layout around.
        QTest::mouseClick(chooseArabic, Qt::LeftButton);
        QCOMPARE(ZelL10n::tag(scope->locale()), QStringLiteral("ar"));
        for (TitleView *view : {header, deep, dialogView})
            QVERIFY2(view->text().startsWith(QString::fromUtf8("العربية")),
                     qPrintable(view->text()));
        QCOMPARE(root.layoutDirection(), Qt::RightToLeft);
        QCOMPARE(header->layoutDirection(), Qt::RightToLeft);
        // Qt does not pass a widget's layout direction on to child windows, so the dialog needs
        // its own check beside the header's.
        QCOMPARE(dialog.layoutDirection(), Qt::RightToLeft);
        QVERIFY(header->x() >= 0);
        root.grab().save(QDir::temp().filePath(QStringLiteral("zel_l10n_views_ar.png")));

        // While a choice is set, system changes do not move the language.
        Q_EMIT engine.localesChanged(QStringList{QStringLiteral("uk-UA")});
        QCOMPARE(ZelL10n::tag(scope->locale()), QStringLiteral("ar"));

        // Back to following the system, which now prefers Ukrainian.
        QTest::mouseClick(followSystem, Qt::LeftButton);
        // The uk-UA list arrived while Arabic was chosen; the source kept it and uses it now
        // without a new report.
        QCOMPARE(ZelL10n::tag(scope->locale()), QStringLiteral("uk"));
        QVERIFY(header->text().startsWith(QString::fromUtf8("Українська")));
        QCOMPARE(root.layoutDirection(), Qt::LeftToRight);
        QCOMPARE(changed.size(), 3);

        // The same locale again rebuilds nothing.
        const int rebuilds = header->rebuilds;
        scope->setLocale(loc("uk"));
        QCOMPARE(header->rebuilds, rebuilds);
        QCOMPARE(changed.size(), 3);
    }

    void rejectedUserLanguageFollowsTheSystem()
    {
        // With no engine attached, the system languages are set by hand.
        ZelLanguageSource source;
        source.setSystemLanguages({QStringLiteral("pt-BR"), QStringLiteral("en-US")});
        QCOMPARE(ZelL10n::tag(source.locale()), QStringLiteral("pt"));
        QSignalSpy rejected(&source, &ZelLanguageSource::userLanguageRejected);
        QSignalSpy changed(&source, &ZelLanguageSource::localeChanged);
        source.setUserLanguage(QStringLiteral("pt_BR")); // stored tags never carry a country
        QCOMPARE(rejected.size(), 1);
        QCOMPARE(rejected.first().first().toString(), QStringLiteral("pt_BR"));
        // The rejected tag leaves the system in charge. The locale stays pt, so no change is
        // signalled, even though pt_BR would resolve to pt as a system language.
        QVERIFY(source.followsSystem());
        QCOMPARE(changed.size(), 0);
        source.setUserLanguage(QStringLiteral("zh_Hant"));
        QCOMPARE(ZelL10n::tag(source.locale()), QStringLiteral("zh_Hant"));
        QCOMPARE(changed.size(), 1);
        source.setSystemLanguages({});
        QCOMPARE(ZelL10n::tag(source.locale()), QStringLiteral("zh_Hant"));
        source.setUserLanguage(QString());
        // With neither a choice nor a system list left, English is the fallback.
        QCOMPARE(ZelL10n::tag(source.locale()), QStringLiteral("en"));
    }

    void viewWithoutScopeReadsTheLanguageInForce()
    {
        QWidget lonely;
        ZelL10n::applyLocale(loc("ja"));
        // Comparing addresses shows that the accessor returns the shared current catalogue itself,
        // not a copy.
        QCOMPARE(&ZelL10nContext::l10n(&lonely), &ZelL10n::current());
        QCOMPARE(ZelL10nContext::l10n(&lonely).languageCurrent(), QString::fromUtf8("日本語"));
        QCOMPARE(ZelL10nContext::l10n(nullptr).canonicalLocale(), QStringLiteral("ja"));

        // A scope answers for its own subtree only.
        QWidget root;
        auto *scope = new ZelLocalizationScope(&root);
        scope->setLocale(loc("he"));
        // Created after the scope got its locale, so the child must find it by lookup rather than
        // by a change event.
        auto *child = new QWidget(&root);
        QCOMPARE(ZelL10nContext::l10n(child).canonicalLocale(), QStringLiteral("he"));
        QCOMPARE(ZelLocalizationScope::of(child), scope);
        QCOMPARE(ZelLocalizationScope::of(&lonely), nullptr);
    }
};

QTEST_MAIN(TestL10nViews)
#include "tst_l10n_views.moc"
