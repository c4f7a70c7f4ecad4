/*
 * Qt Test cases for TNAppVersion: the three string forms of a version with optional build, commit
 * and tag, parsing "major.minor.patch" with fromString, comparison, and the release channel of the
 * running version. Each _data slot fills rows, and the matching slot fetches them by column name.
 * A build of -1 and null QStrings in the rows become empty optionals through two helpers. For the
 * release channel, each row copies a probe program into its own temporary directory tree, with or
 * without an appconfig.ini, and reads the probe's output.
 */
#include "support/qt/TNAppVersion.h"

#include "project_version.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// Any negative number maps to no build, so 0 stays a real build number.
std::optional<int> optional_build(int build) { return build < 0 ? std::nullopt : std::optional<int>(build); }
// A null QString means no text, while an empty but non-null one would still be a present value.
std::optional<QString> optional_text(const QString& text) {
    return text.isNull() ? std::nullopt : std::optional<QString>(text);
}

// What the running version adds after its numbers and tag: the build number and commit of this
// build, or "(local)" outside a git checkout.
QString runningBuild(bool withCommit) {
    // A negative project build number gives "(local)" whether or not the commit is asked for.
    if (vx::project::build_number < 0) return QStringLiteral("(local)");
    // build_commit is a character view, so it is copied by pointer and length.
    const QString commit =
        QString::fromLatin1(vx::project::build_commit.data(), qsizetype(vx::project::build_commit.size()));
    if (!withCommit) return QStringLiteral("(build %1)").arg(vx::project::build_number);
    // For build 27582 and commit a2fa3650 this pattern gives "(build 27582-a2fa3650)", the same
    // shape the full-form column uses in the texts rows.
    return QStringLiteral("(build %1-%2)").arg(vx::project::build_number).arg(commit);
}

}  // namespace

// QTest runs each test slot once for every row that its _data slot adds.
class TNAppVersionTest : public QObject {
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void fromString_data();
    void fromString();
    void comparisons_data();
    void comparisons();
    void releaseChannel_data();
    void releaseChannel();
};

// build -1: no build; a null commit or tag: none.
// clang-format off
void TNAppVersionTest::texts_data() {
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("patch");
    QTest::addColumn<int>("build");
    QTest::addColumn<QString>("commit");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("withBuild");
    QTest::addColumn<QString>("full");

    // The plain form holds only numbers and tag. The build form adds "(build N)" or "(local)". The
    // full form adds "-commit" after the build number, but only when there is a build, as the
    // "commit without build" row shows.
    QTest::newRow("numbers only") << 4 << 0 << 0 << -1 << QString() << QString() << "4.0.0" << "4.0.0 (local)"
                                  << "4.0.0 (local)";
    QTest::newRow("build") << 4 << 0 << 0 << 27582 << QString() << QString() << "4.0.0" << "4.0.0 (build 27582)"
                           << "4.0.0 (build 27582)";
    QTest::newRow("build, commit and tag") << 4 << 0 << 0 << 27582 << "a2fa3650" << "dev" << "4.0.0 dev"
                                           << "4.0.0 dev (build 27582)" << "4.0.0 dev (build 27582-a2fa3650)";
    QTest::newRow("commit without build") << 1 << 12 << 103 << -1 << "abc" << "beta" << "1.12.103 beta"
                                          << "1.12.103 beta (local)" << "1.12.103 beta (local)";
    QTest::newRow("build 0") << 2 << 0 << 1 << 0 << QString() << QString() << "2.0.1" << "2.0.1 (build 0)"
                             << "2.0.1 (build 0)";
    // Tag and commit must be inserted as plain text, so a "%2" in the tag is not filled in like an
    // argument marker.
    QTest::newRow("markers in tag and commit are text") << 4 << 0 << 0 << 5 << "%s%n" << "%2" << "4.0.0 %2"
                                                        << "4.0.0 %2 (build 5)" << "4.0.0 %2 (build 5-%s%n)";
}
// clang-format on

void TNAppVersionTest::texts() {
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, patch);
    QFETCH(int, build);
    QFETCH(QString, commit);
    QFETCH(QString, tag);
    // The constructor takes build and tag, and commit is set afterwards as a public field.
    TNAppVersion version(major, minor, patch, optional_build(build), optional_text(tag));
    version.commit = optional_text(commit);
    QTEST(version.asString(), "plain");
    QTEST(version.asStringWithBuild(), "withBuild");
    QTEST(version.asFullString(), "full");
}

// Only three dot-separated decimal parts that fit in an int are accepted, and leading zeros are
// allowed. 2147483648 is one past the largest 32-bit int, so that row is rejected.
void TNAppVersionTest::fromString_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("patch");

    QTest::newRow("4.0.0") << "4.0.0" << true << 4 << 0 << 0;
    QTest::newRow("10.20.30") << "10.20.30" << true << 10 << 20 << 30;
    QTest::newRow("leading zeros") << "04.007.0" << true << 4 << 7 << 0;
    QTest::newRow("two parts") << "4.0" << false << 0 << 0 << 0;
    QTest::newRow("four parts") << "4.0.0.1" << false << 0 << 0 << 0;
    QTest::newRow("letter") << "4.x.0" << false << 0 << 0 << 0;
    QTest::newRow("empty part") << "4..0" << false << 0 << 0 << 0;
    QTest::newRow("trailing dot") << "4.0." << false << 0 << 0 << 0;
    QTest::newRow("empty") << "" << false << 0 << 0 << 0;
    QTest::newRow("beyond int") << "4.0.2147483648" << false << 0 << 0 << 0;
    QTest::newRow("hexadecimal") << "4.0.0x1" << false << 0 << 0 << 0;
}

void TNAppVersionTest::fromString() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const std::optional<TNAppVersion> version = TNAppVersion::fromString(text);
    QCOMPARE(version.has_value(), valid);
    if (!version) return;
    QTEST(version->major, "major");
    QTEST(version->minor, "minor");
    QTEST(version->patch, "patch");
    // A parsed version has no build, commit or tag, whatever the text.
    QVERIFY(!version->build && !version->commit && !version->tag);
}

// Versions as "major.minor.patch" with a build column (-1: none).
void TNAppVersionTest::comparisons_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<int>("aBuild");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("bBuild");
    QTest::addColumn<bool>("equal");
    QTest::addColumn<bool>("aAtMostB");
    QTest::addColumn<bool>("bAtMostA");

    // No build compares like build 0, so that pair is equal both ways, while build 5 ranks above
    // no build. Major, minor and patch decide first, as numbers (4.10 is above 4.9), and the build
    // only breaks ties.
    QTest::newRow("same") << "4.0.0" << -1 << "4.0.0" << -1 << true << true << true;
    QTest::newRow("no build equals build 0") << "4.0.0" << -1 << "4.0.0" << 0 << true << true << true;
    QTest::newRow("build 5 against no build") << "4.0.0" << 5 << "4.0.0" << -1 << false << false << true;
    QTest::newRow("builds differ") << "4.0.0" << 7 << "4.0.0" << 9 << false << true << false;
    QTest::newRow("major decides before build") << "3.9.9" << 100 << "4.0.0" << 0 << false << true << false;
    QTest::newRow("minor decides") << "4.1.0" << -1 << "4.0.9" << -1 << false << false << true;
    QTest::newRow("patch decides before build") << "4.0.1" << 0 << "4.0.0" << 99 << false << false << true;
    QTest::newRow("numbers, not text") << "4.10.0" << -1 << "4.9.0" << -1 << false << false << true;
}

void TNAppVersionTest::comparisons() {
    QFETCH(QString, a);
    QFETCH(int, aBuild);
    QFETCH(QString, b);
    QFETCH(int, bBuild);
    std::optional<TNAppVersion> first = TNAppVersion::fromString(a);
    std::optional<TNAppVersion> second = TNAppVersion::fromString(b);
    // Parsing gives versions with no build, commit or tag, and the row's builds are then set
    // directly on them.
    QVERIFY(first && second);
    first->build = optional_build(aBuild);
    second->build = optional_build(bBuild);
    // Commit and tag take no part in comparisons.
    first->tag = QStringLiteral("dev");
    second->commit = QStringLiteral("a2fa3650");
    // Both operand orders are checked. aAtMostB and bAtMostA together encode less, equal or
    // greater.
    QTEST(*first == *second, "equal");
    QTEST(*second == *first, "equal");
    QTEST(*first <= *second, "aAtMostB");
    QTEST(*second <= *first, "bAtMostA");
}

// A null configuration: no appconfig.ini at all.
// clang-format off
void TNAppVersionTest::releaseChannel_data() {
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("withBuild");
    QTest::addColumn<QString>("full");

    // The project's version, which the running version carries.
    const QString production = QString::fromLatin1(vx::project::version.data(), qsizetype(vx::project::version.size()));
    const QString dev = production + " dev";
    const QString devBuild = dev + " " + runningBuild(false);
    const QString devFull = dev + " " + runningBuild(true);
    // Each row expects a channel number and three strings. Production gives channel 1 and the bare
    // project version. Every other row, including the lower-case spelling, a key outside
    // [Application], an empty file and no file, falls back to channel 0 with " dev" appended.
    QTest::newRow("no configuration file") << QByteArray() << 0 << dev << devBuild << devFull;
    QTest::newRow("Production") << QByteArray("[Application]\nReleaseChannel=Production\n") << 1
                                << production << production + " " + runningBuild(false)
                                << production + " " + runningBuild(true);
    QTest::newRow("production in lower case") << QByteArray("[Application]\nReleaseChannel=production\n") << 0
                                              << dev << devBuild << devFull;
    QTest::newRow("Development") << QByteArray("[Application]\nReleaseChannel=Development\n") << 0 << dev
                                 << devBuild << devFull;
    QTest::newRow("key in no group") << QByteArray("ReleaseChannel=Production\n") << 0 << dev << devBuild << devFull;
    QTest::newRow("empty file") << QByteArray("") << 0 << dev << devBuild << devFull;
}
// clang-format on

void TNAppVersionTest::releaseChannel() {
    QFETCH(QByteArray, config);

    // <dir>/bin/probe reads <dir>/bin/../Resources/appconfig.ini.
    const QTemporaryDir bundle;
    // The temporary directory and everything in it are removed when bundle goes out of scope,
    // after the probe has finished.
    QVERIFY(bundle.isValid());
    QVERIFY(QDir(bundle.path()).mkpath(QStringLiteral("bin")));
    QVERIFY(QDir(bundle.path()).mkpath(QStringLiteral("Resources")));
    // The probe is copied into bin so that its ../Resources lookup lands in this tree.
    // VX_VERSION_PROBE names the probe binary to copy.
    const QString probe = bundle.filePath(QStringLiteral("bin/tnappversion_probe"));
    QVERIFY(QFile::copy(QStringLiteral(VX_VERSION_PROBE), probe));
    // A null row leaves the file out entirely, unlike the empty-file row, which writes a
    // zero-length one.
    if (!config.isNull()) {
        QFile file(bundle.filePath(QStringLiteral("Resources/appconfig.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A short write would leave a truncated configuration, so the byte count is checked.
        QCOMPARE(file.write(config), config.size());
    }

    QProcess process;
    process.start(probe, {});
    // Waits at most 60 seconds, so a probe that hangs fails the row instead of stalling the test.
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    // The probe prints the channel, then the plain, with-build and full forms, one per line.
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 5);  // four lines and the empty text after the last line break
    QTEST(lines[0].toInt(), "channel");
    QTEST(lines[1], "plain");
    QTEST(lines[2], "withBuild");
    QTEST(lines[3], "full");
}

QTEST_GUILESS_MAIN(TNAppVersionTest)
#include "TNAppVersion_test.moc"
