/*
 * Checks TNStyleLoader::loadStyleSheet on a style.qss path in a fresh temporary folder: the path
 * is left absent, made a folder, or written with the row's bytes, and the returned text must equal
 * the expected one. Absent path, folder and empty file all give an empty string; file contents
 * come back unchanged.
 */
#include "support/qt/TNStyleLoader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TNStyleLoaderTest : public QObject {
    Q_OBJECT

private slots:
    void loadStyleSheet_data();
    void loadStyleSheet();
};

// clang-format off
void TNStyleLoaderTest::loadStyleSheet_data() {
    QTest::addColumn<QString>("kind");  // "file", "missing" or "folder"
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("missing file is silent") << "missing" << QByteArray() << QString();
    QTest::newRow("a folder is no sheet") << "folder" << QByteArray() << QString();
    QTest::newRow("empty file") << "file" << QByteArray() << QString();
    QTest::newRow("plain rules") << "file" << QByteArray("QLabel { color: white; }\n")
                                 << QStringLiteral("QLabel { color: white; }\n");
    // The two UTF-8 bytes must come back as the single character U+00B0, so the file has to be
    // read as UTF-8.
    QTest::newRow("non-ASCII comment kept")
        << "file" << QByteArray("/* 20 \xc2\xb0" "C */ QLabel {}")
        << QStringLiteral("/* 20 \u00b0C */ QLabel {}");
}
// clang-format on

void TNStyleLoaderTest::loadStyleSheet() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("style.qss"));
    if (kind == "file") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    } else if (kind == "folder") {
        // A folder named style.qss makes the path exist without being a file that can be read.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("style.qss")));
    }

    QCOMPARE(TNStyleLoader::loadStyleSheet(path), expected);
}

QTEST_MAIN(TNStyleLoaderTest)
#include "TNStyleLoader_test.moc"
