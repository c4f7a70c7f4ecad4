/*
 * Checks how the converter's settings helpers turn stored QSettings values into a format, limits
 * and output choices, and how they store those values back. initTestCase points user-scope native
 * settings at a temporary folder and sets the organization and application names that a
 * default-constructed QSettings uses to find its file. QtTest calls init before each test function
 * and before each data row, so every row starts with nothing stored. Some tests write raw values
 * under known keys and check what storeFormat's and the other helpers' load counterparts make of
 * them. Others store through the helpers, then read the raw keys and load again, which covers both
 * the stored form and the round trip.
 */
#include "vx_converter_window/VXConverterSettings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <string_view>
#include <utility>

// Registers options_t with the meta-type system, so QTest::addColumn and QFETCH can carry whole
// limit sets through a row's QVariant.
Q_DECLARE_METATYPE(vx::convert::options_t)

namespace {

// Limits none of the test's stored values equal, so that a kept field shows.
constexpr vx::convert::options_t before{11, 22, 33};

// Builds the QString from a pointer and a length, because a string_view need not end in a null
// byte. Used to compare a stored format id with the table's enumerator name.
QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace

class VXConverterSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void everyFormatReadsBack();
    void formatOutsideTheTableStoresCsv();
    void storedFormat_data();
    void storedFormat();
    void loadedOptions_data();
    void loadedOptions();
    void storedOptionsReadBack_data();
    void storedOptionsReadBack();
    void storedMatVersion_data();
    void storedMatVersion();
    void matVersionReadsBack();
    void storedCompression_data();
    void storedCompression();
    void compressionReadsBack();

private:
    // Lives as long as the test object, so the settings file written inside it stays until the run
    // ends; QTemporaryDir removes the folder when it is destroyed.
    QTemporaryDir settingsFolder;
};

void VXConverterSettingsTest::initTestCase() {
    // Stops the whole case before any setting is redirected if no temporary folder could be made.
    QVERIFY(settingsFolder.isValid());
    // Every QSettings opened afterwards, by the tests or by the helpers under test, reads and
    // writes inside the temporary folder, so the user's real converter settings are never touched.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    // These two names, together with the redirected path, choose the file that a default
    // QSettings() opens.
    QCoreApplication::setOrganizationName(QStringLiteral("Varden Instruments"));
    QCoreApplication::setApplicationName(QStringLiteral("VX File Converter"));
}

// Because init runs again before every data row, a key written by one row can never decide the
// outcome of the next.
void VXConverterSettingsTest::init() { QSettings().clear(); }

void VXConverterSettingsTest::everyFormatReadsBack() {
    // Every entry of the format table must survive a store and a load. All iterations write the
    // same key, so each store has to overwrite the one before it.
    for (const vxfr::output_format& format : vxfr::output_formats()) {
        storeFormat(format.value);
        // The stored form is the enumerator's name as text, not the number and not the extension.
        QCOMPARE(QSettings().value(QStringLiteral("File Format/format-id")).toString(), fromView(format.enumerator));
        QCOMPARE(loadStoredFormat(), format.value);
    }
}

void VXConverterSettingsTest::formatOutsideTheTableStoresCsv() {
    // NumPy is stored first so the key holds something other than CSV. The check below then shows
    // that storing 99 wrote CSV, rather than leaving the earlier value in place.
    storeFormat(DEVezoVerurizurFormatNumPy);
    // 99 is not a value of the format table.
    storeFormat(DEVezoVerurizurFormat(99));
    QCOMPARE(QSettings().value(QStringLiteral("File Format/format-id")).toString(),
             QStringLiteral("DEVezoVerurizurFormatCSV"));
    QCOMPARE(loadStoredFormat(), DEVezoVerurizurFormatCSV);
}

void VXConverterSettingsTest::storedFormat_data() {
    // An invalid QVariant in this column means that the key is not written at all.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("format");

    QTest::newRow("nothing stored") << QVariant() << int(DEVezoVerurizurFormatCSV);
    QTest::newRow("hdf5") << QVariant("DEVezoVerurizurFormatHDF5") << int(DEVezoVerurizurFormatHDF5);
    // Only the exact enumerator name selects a format. The extension "npy", the number 2 and a
    // name with a leading blank all fall back to CSV.
    QTest::newRow("the extension is no name") << QVariant("npy") << int(DEVezoVerurizurFormatCSV);
    QTest::newRow("the enumeration's number is no name") << QVariant(2) << int(DEVezoVerurizurFormatCSV);
    QTest::newRow("surrounding blank") << QVariant(" DEVezoVerurizurFormatMATLAB") << int(DEVezoVerurizurFormatCSV);
}

void VXConverterSettingsTest::storedFormat() {
    QFETCH(QVariant, stored);
    QFETCH(int, format);

    // When the row stores nothing, the key is absent, because init cleared the store.
    if (stored.isValid()) QSettings().setValue(QStringLiteral("File Format/format-id"), stored);
    // The loaded format is compared as an int to match the column's type.
    QCOMPARE(int(loadStoredFormat()), format);
}

void VXConverterSettingsTest::loadedOptions_data() {
    QTest::addColumn<QVariant>("fileSize");
    QTest::addColumn<QVariant>("rows");
    QTest::addColumn<QVariant>("outputFiles");
    QTest::addColumn<vx::convert::options_t>("expected");

    // A default QVariant is invalid and marks a key that stays unwritten.
    const QVariant missing;
    // With nothing stored, the fallback passed to loadStoredOptions comes back unchanged, field by
    // field.
    QTest::newRow("nothing stored keeps every limit") << missing << missing << missing << before;
    // The size is read from decimal text. A field that was not stored keeps its value from before,
    // so here 22 and 33 survive.
    QTest::newRow("only the size") << QVariant("4096") << missing << missing << vx::convert::options_t{4096, 22, 33};
    // A stored 0 counts as a stored value and replaces 33, rather than being read as "nothing
    // stored".
    QTest::newRow("only the counts") << missing << QVariant(7) << QVariant(0) << vx::convert::options_t{11, 7, 0};
    QTest::newRow("stored zeros replace")
        << QVariant("0") << QVariant(0) << QVariant(0) << vx::convert::options_t{0, 0, 0};
    // The size reaches 2^64 − 1 from its text. A count of −2 widens with its sign into the
    // unsigned field: 2^64 − 2 = 18446744073709551614.
    QTest::newRow("size of 64 bits, counts of 32")
        << QVariant("18446744073709551615") << QVariant(2147483647) << QVariant(-2)
        << vx::convert::options_t{18446744073709551615ULL, 2147483647, 18446744073709551614ULL};
    // A key that is present but holds no number replaces the fallback with 0. It is not treated as
    // missing.
    QTest::newRow("text without a number reads 0")
        << QVariant("none") << QVariant("many") << QVariant("") << vx::convert::options_t{0, 0, 0};
}

void VXConverterSettingsTest::loadedOptions() {
    QFETCH(QVariant, fileSize);
    QFETCH(QVariant, rows);
    QFETCH(QVariant, outputFiles);
    QFETCH(vx::convert::options_t, expected);

    {
        QSettings settings;
        // beginGroup prefixes each key below with "Converter Options/", the group that the loader
        // reads.
        settings.beginGroup(QStringLiteral("Converter Options"));
        // Each limit is written only when its row gives one, so missing and present keys can be
        // mixed.
        if (fileSize.isValid()) settings.setValue(QStringLiteral("file_size_limit"), fileSize);
        if (rows.isValid()) settings.setValue(QStringLiteral("row_count_limit"), rows);
        if (outputFiles.isValid()) settings.setValue(QStringLiteral("max_output_files"), outputFiles);
    }
    // before is the fallback, so any field still reading 11, 22 or 33 was kept and not loaded.
    const vx::convert::options_t loaded = loadStoredOptions(before);
    // Casting to quint64 makes the comparison independent of the field's declared type and shows
    // any sign widening as a plain number.
    QCOMPARE(quint64(loaded.file_size_limit), quint64(expected.file_size_limit));
    QCOMPARE(quint64(loaded.row_count_limit), quint64(expected.row_count_limit));
    QCOMPARE(quint64(loaded.max_output_files), quint64(expected.max_output_files));
}

void VXConverterSettingsTest::storedOptionsReadBack_data() {
    QTest::addColumn<vx::convert::options_t>("options");

    QTest::newRow("defaults") << vx::convert::options_t{};
    // 52428800 bytes is 50 × 1024 × 1024.
    QTest::newRow("limits") << vx::convert::options_t{52428800, 100000, 100};
    // 1ULL << 40 = 1099511627776 does not fit in 32 bits, so the size must survive storage as
    // text.
    QTest::newRow("size above 32 bits") << vx::convert::options_t{1ULL << 40, 1000000000, 1};
}

// The size is stored as decimal text and the counts as numbers, the forms that earlier versions
// of the converter read; and what is stored loads back whatever the limits were before.
void VXConverterSettingsTest::storedOptionsReadBack() {
    QFETCH(vx::convert::options_t, options);

    // Writes the row's options through the helper under test, before the raw keys are inspected.
    storeOptions(options);
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("Converter Options"));
        const QVariant size = settings.value(QStringLiteral("file_size_limit"));
        // The stored size must be a QString. A number would pass a toString comparison too, so the
        // type is checked on its own.
        QCOMPARE(size.typeId(), QMetaType::QString);
        // QString::number of the unsigned size gives its plain decimal digits, for example
        // "1099511627776".
        QCOMPARE(size.toString(), QString::number(options.file_size_limit));
        // The counts are read back with toLongLong and compared as signed 64-bit values.
        QCOMPARE(settings.value(QStringLiteral("row_count_limit")).toLongLong(), qint64(options.row_count_limit));
        QCOMPARE(settings.value(QStringLiteral("max_output_files")).toLongLong(), qint64(options.max_output_files));
    }
    // Loading with before as the fallback shows that each stored field wins over a different
    // earlier value.
    const vx::convert::options_t loaded = loadStoredOptions(before);
    QCOMPARE(quint64(loaded.file_size_limit), quint64(options.file_size_limit));
    QCOMPARE(quint64(loaded.row_count_limit), quint64(options.row_count_limit));
    QCOMPARE(quint64(loaded.max_output_files), quint64(options.max_output_files));
}

void VXConverterSettingsTest::storedMatVersion_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("version");

    // Without a stored key, Level 5 is chosen.
    QTest::newRow("nothing stored is Level 5") << QVariant() << int(vxfr::mat_version::level5);
    QTest::newRow("7.3") << QVariant("7.3") << int(vxfr::mat_version::v7_3);
    QTest::newRow("5") << QVariant("5") << int(vxfr::mat_version::level5);
    // The match is exact: "7.30" is not "7.3" and so gives Level 5, like any other text.
    QTest::newRow("any other text is Level 5") << QVariant("7.30") << int(vxfr::mat_version::level5);
}

// Read from where earlier versions of the converter stored it, and only into the MAT version.
void VXConverterSettingsTest::storedMatVersion() {
    QFETCH(QVariant, stored);
    QFETCH(int, version);

    // When the row stores nothing, the mat-version key stays absent.
    if (stored.isValid()) QSettings().setValue(QStringLiteral("File Format/mat-version"), stored);
    // An unrelated choice is stored beside it, so the test can check that reading the version
    // leaves the other fields as stored.
    QSettings().setValue(QStringLiteral("Output/time_range"), QStringLiteral("1:2"));
    const VXOutputChoices loaded = loadOutputChoices();
    QCOMPARE(int(loaded.matVersion), version);
    QCOMPARE(loaded.timeRange, QStringLiteral("1:2"));
    // With their keys absent, the HDF5 level defaults to 0 and the Parquet codec to zstd.
    QCOMPARE(loaded.hdf5Compression, 0u);
    QVERIFY(loaded.parquetCodec == vxfr::parquet_codec::zstd);
    // The limits still come from before, so the mat-version key is not read as a limit.
    QCOMPARE(quint64(loadStoredOptions(before).file_size_limit), quint64(before.file_size_limit));
}

// Stored beside the format, as the text --mat-version takes; the limits leave it alone.
void VXConverterSettingsTest::matVersionReadsBack() {
    // v7_3 is stored first and Level 5 second, so the second pass has to overwrite a non-default
    // value.
    for (const auto& [version, text] :
         {std::pair{vxfr::mat_version::v7_3, "7.3"}, std::pair{vxfr::mat_version::level5, "5"}}) {
        // Only matVersion is set; the other choices keep their defaults.
        VXOutputChoices choices;
        choices.matVersion = version;
        storeOutputChoices(choices);
        // Storing the limits after the choices must leave the mat-version key as
        // storeOutputChoices wrote it.
        storeOptions(before);
        // The version is stored as the text "7.3" or "5", not as the enumeration's number.
        QCOMPARE(QSettings().value(QStringLiteral("File Format/mat-version")).toString(), QString::fromLatin1(text));
        QCOMPARE(loadOutputChoices().matVersion, version);
    }
}

void VXConverterSettingsTest::storedCompression_data() {
    QTest::addColumn<QVariant>("level");
    QTest::addColumn<QVariant>("codec");
    QTest::addColumn<int>("loadedLevel");
    QTest::addColumn<bool>("loadedZstd");

    const QVariant missing;
    // With nothing stored, the level is 0 and the codec is zstd.
    QTest::newRow("nothing stored") << missing << missing << 0 << true;
    // Only the exact word "none" selects no Parquet compression.
    QTest::newRow("as stored") << QVariant("6") << QVariant("none") << 6 << false;
    QTest::newRow("the strongest level, zstd") << QVariant("9") << QVariant("zstd") << 9 << true;
    // A level stored as a number is read just as its text form is.
    QTest::newRow("a level as a number") << QVariant(4) << missing << 4 << true;
    // Levels outside 0 to 9, and text without a number, all load as 0.
    QTest::newRow("a level past 9 is none") << QVariant("10") << missing << 0 << true;
    QTest::newRow("a negative level is none") << QVariant("-1") << missing << 0 << true;
    QTest::newRow("a level without a number is none") << QVariant("six") << missing << 0 << true;
    // The codec word is matched case-sensitively, so "None" and any other word give zstd.
    QTest::newRow("a codec of another spelling is zstd") << missing << QVariant("None") << 0 << true;
    QTest::newRow("a codec that is none of the two is zstd") << missing << QVariant("gzip") << 0 << true;
}

void VXConverterSettingsTest::storedCompression() {
    QFETCH(QVariant, level);
    QFETCH(QVariant, codec);
    QFETCH(int, loadedLevel);
    QFETCH(bool, loadedZstd);

    // Each key is written only when the row gives a value.
    if (level.isValid()) QSettings().setValue(QStringLiteral("Output/hdf5_compression"), level);
    if (codec.isValid()) QSettings().setValue(QStringLiteral("Output/parquet_compression"), codec);
    const VXOutputChoices loaded = loadOutputChoices();
    QCOMPARE(int(loaded.hdf5Compression), loadedLevel);
    // The codec is compared as a bool, "is zstd", to match the column.
    QCOMPARE(loaded.parquetCodec == vxfr::parquet_codec::zstd, loadedZstd);
}

// Every level with both codecs, stored as the words vxconvert's options take.
void VXConverterSettingsTest::compressionReadsBack() {
    // Ten levels times two codecs gives 20 round trips. Each one overwrites the keys left by the
    // one before.
    for (unsigned level = 0; level <= 9; ++level) {
        for (const auto& [codec, word] :
             {std::pair{vxfr::parquet_codec::zstd, "zstd"}, std::pair{vxfr::parquet_codec::none, "none"}}) {
            VXOutputChoices choices;
            choices.hdf5Compression = level;
            choices.parquetCodec = codec;
            storeOutputChoices(choices);
            // The level reads back as text equal to its decimal digits, for example "7".
            QCOMPARE(QSettings().value(QStringLiteral("Output/hdf5_compression")).toString(), QString::number(level));
            QCOMPARE(QSettings().value(QStringLiteral("Output/parquet_compression")).toString(),
                     QString::fromLatin1(word));
            const VXOutputChoices loaded = loadOutputChoices();
            // The reloaded level and codec must equal exactly what was stored.
            QCOMPARE(loaded.hdf5Compression, level);
            QVERIFY(loaded.parquetCodec == codec);
        }
    }
}

// No widgets are involved, so a QCoreApplication without a GUI is enough.
QTEST_GUILESS_MAIN(VXConverterSettingsTest)
#include "VXConverterSettings_test.moc"
