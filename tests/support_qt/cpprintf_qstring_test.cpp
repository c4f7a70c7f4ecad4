/*
 * Checks that vx::cpprintf takes a QString for its %@ conversion and writes it as UTF-8 bytes, and
 * that QString mixes with other argument types in one call. Results are compared as QByteArray
 * built from str(), so non-ASCII output is checked byte for byte.
 */
#include "support/qt/cpprintf_qstring.h"

#include <QByteArray>
#include <QString>
#include <QTest>

#include <string>

class CpprintfQStringTest : public QObject {
    Q_OBJECT

private slots:
    void formatsQStringAsUtf8_data();
    void formatsQStringAsUtf8();
    void mixesQStringWithOtherArguments();
};

// clang-format off
void CpprintfQStringTest::formatsQStringAsUtf8_data() {
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("name in front") << QByteArray("%@ does not have permission to write to the output folder.")
                                   << QStringLiteral("VX File Converter")
                                   << QByteArray("VX File Converter does not have permission to write to the output folder.");
    QTest::newRow("non-ASCII") << QByteArray("[%@]") << QString::fromUtf8("Gr\xc3\xb6\xc3\x9f\x65 \xe2\x82\xac")
                               << QByteArray("[Gr\xc3\xb6\xc3\x9f\x65 \xe2\x82\xac]");
    // The argument's percent signs are copied as plain text, never read as further conversions.
    QTest::newRow("conversions in the text stay text") << QByteArray("%@") << QStringLiteral("%d%s%n")
                                                        << QByteArray("%d%s%n");
    // The width counts bytes and "-" pads on the right: "ab" plus four spaces fills six.
    QTest::newRow("width pads bytes") << QByteArray("[%-6@]") << QStringLiteral("ab") << QByteArray("[ab    ]");
    // A null QString formats as nothing.
    QTest::newRow("empty text") << QByteArray("<%@>") << QString() << QByteArray("<>");
}
// clang-format on

void CpprintfQStringTest::formatsQStringAsUtf8() {
    QFETCH(QByteArray, format);
    QFETCH(QString, argument);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(vx::cpprintf(format.constData(), argument).str()), expected);
}

void CpprintfQStringTest::mixesQStringWithOtherArguments() {
    // %@ accepts QString, std::string and vx::string alike, while %d and %.1f keep their printf
    // meaning.
    const vx::string result =
        vx::cpprintf("%@ %d %@ %@ %.1f", QStringLiteral("a"), 2, std::string("b"), vx::string("c"), 0.5);
    QCOMPARE(QByteArray::fromStdString(result.str()), QByteArray("a 2 b c 0.5"));
}

QTEST_GUILESS_MAIN(CpprintfQStringTest)
#include "cpprintf_qstring_test.moc"
