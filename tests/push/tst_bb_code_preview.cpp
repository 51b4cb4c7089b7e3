/*
 * Table-driven checks of how BB code is reduced to a one-line plain text preview. QTest runs
 * preview() once for each row that preview_data() adds, so a new case needs only a new row.
 * Together the rows expect tags to vanish, block tags to separate words, white space to collapse,
 * and text that forms no tag to survive.
 */
#include "core/text/bb_code_preview.h"

#include <QTest>

class TestBbCodePreview : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void preview_data()
    {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<QString>("preview");
        QTest::newRow("plain") << "hello"
                               << "hello";
        // Inline tags leave no space behind, and the upper-case [/I] is stripped as well.
        QTest::newRow("inline tags join words") << "[b]bo[/b]ld [i]it[/I]"
                                                << "bold it";
        QTest::newRow("argument") << "[url=https://e.example/a?b=1]link[/url]"
                                  << "link";
        QTest::newRow("colour") << "[color=#ff0000]red[/color]"
                                << "red";
        QTest::newRow("block tags separate") << "one[br]two[quote]three[/quote]four"
                                             << "one two three four";
        // The separator from the first [*] is trimmed at the start; only the one between the items
        // remains.
        QTest::newRow("list items") << "[list][*]a[*]b[/list]"
                                    << "a b";
        QTest::newRow("white space runs") << "  a \n\n\t b  "
                                          << "a b";
        QTest::newRow("brackets that are no tag") << "[1] x [ y ] [/] []"
                                                  << "[1] x [ y ] [/] []";
        QTest::newRow("unclosed tag") << "[b bold"
                                      << "[b bold";
        // The line break keeps this from being a tag, so its text stays and the break becomes one
        // space.
        QTest::newRow("tag broken by a line") << "[url=a\nb]x"
                                              << "[url=a b]x";
        // Only the inner [b] is removed; the brackets around it remain.
        QTest::newRow("nested brackets") << "[[b]]"
                                         << "[]";
        QTest::newRow("html stays text") << "<b>x</b>"
                                         << "<b>x</b>";
        QTest::newRow("only markup") << "[b][/b]"
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void preview()
    {
        QFETCH(QString, markup);
        QFETCH(QString, preview);
        QCOMPARE(zel::bbCodeToPreview(markup), preview);
    }
};

QTEST_GUILESS_MAIN(TestBbCodePreview)
#include "tst_bb_code_preview.moc"
