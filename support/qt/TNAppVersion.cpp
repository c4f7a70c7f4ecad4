/*
 * Builds the application's version value from the build's project constants and the release
 * channel, formats it at three levels of detail, and parses and compares it. The channel comes
 * from an INI file and is cached in an atomic after the first read. getAppVersion fills a
 * function-local static through constructRunningVersion, which asks for the channel, so the first
 * call of either reads the file.
 */
#include "support/qt/TNAppVersion.h"

#include "project_version.h"
#include "support/qt/cpprintf_qstring.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QObject>
#include <QSettings>
#include <QStringList>

#include <atomic>
#include <tuple>
#include <utility>

namespace {

// -1 marks the cache as not yet filled; the other two values are what TNGetCurrentReleaseChannel
// returns.
enum release_channel : int { channel_unknown = -1, channel_development = 0, channel_production = 1 };

// Atomic so that a late first call from another thread is no data race; start-up fills it on
// the user-interface thread before any worker exists.
std::atomic<int> cached_release_channel{channel_unknown};

// A missing file and any ReleaseChannel other than exactly "Production" both count as development;
// the path is relative to the executable's folder.
int read_release_channel() {
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/appconfig.ini");
    if (!QFileInfo::exists(path)) return channel_development;
    const QSettings config(path, QSettings::IniFormat);
    const QString channel = config.value(QStringLiteral("Application/ReleaseChannel"), QString()).toString();
    return channel == QStringLiteral("Production") ? channel_production : channel_development;
}

}  // namespace

int TNGetCurrentReleaseChannel() {
    // Threads that both find the cache unfilled each read the file and store their own result.
    const int cached = cached_release_channel.load();
    if (cached == channel_development || cached == channel_production) return cached;
    const int channel = read_release_channel();
    cached_release_channel.store(channel);
    return channel;
}

TNAppVersion::TNAppVersion(int major_number, int minor_number, int patch_number, std::optional<int> build_number,
                           std::optional<QString> release_tag)
    // Braces: glibc may define major() and minor() as function-like macros.
    : major{major_number}, minor{minor_number}, patch{patch_number}, build{build_number}, tag{std::move(release_tag)} {}

TNAppVersion& TNAppVersion::constructRunningVersion(int major_number, int minor_number, int patch_number) {
    major = major_number;
    minor = minor_number;
    patch = patch_number;
    build.reset();
    commit.reset();
    // A negative build number means the build has none; then build and commit both stay empty.
    if (vx::project::build_number >= 0) {
        build = vx::project::build_number;
        commit = QString::fromLatin1(vx::project::build_commit.data(), qsizetype(vx::project::build_commit.size()));
    }
    tag.reset();
    if (TNGetCurrentReleaseChannel() == channel_development) tag = QStringLiteral("dev");
    return *this;
}

TNAppVersion TNAppVersion::getAppVersion() {
    // The static is initialised once, on the first call, and each call returns a copy of it.
    static const TNAppVersion running = TNAppVersion(0, 0, 0).constructRunningVersion(
        vx::project::version_major, vx::project::version_minor, vx::project::version_patch);
    return running;
}

QString TNAppVersion::asString() const {
    const QString numbers = QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
    if (!tag) return numbers;
    return QStringLiteral("%1 %2").arg(numbers, *tag);
}

QString TNAppVersion::asStringWithBuild() const {
    QString buildText = QStringLiteral("(local)");
    if (build) {
        // The number goes in by replacement, not printf, so a translation can never be
        // read as a format.
        buildText = QStringLiteral("(") + QObject::tr("build %d") + QStringLiteral(")");
        // A translation that drops the "%d" marker shows no number.
        buildText.replace(QStringLiteral("%d"), QString::number(*build));
    }
    return QStringLiteral("%1 %2").arg(asString(), buildText);
}

QString TNAppVersion::asFullString() const {
    vx::string buildText = "(local)";
    if (build && commit)
        buildText = vx::cpprintf("(build %d-%@)", *build, *commit);
    else if (build)
        buildText = vx::cpprintf("(build %d)", *build);
    // Unlike asStringWithBuild this text is not translated, and the commit appears only when a
    // build number exists too.
    return QStringLiteral("%1 %2").arg(asString(), QString::fromStdString(buildText.str()));
}

std::optional<TNAppVersion> TNAppVersion::fromString(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 3) return std::nullopt;
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok, 10);
        if (!ok) return std::nullopt;
    }
    return TNAppVersion(numbers[0], numbers[1], numbers[2]);
}

bool TNAppVersion::operator==(const TNAppVersion& other) const {
    // A missing build compares as 0, so 4.0.0 without a build equals 4.0.0 build 0.
    return std::tie(major, minor, patch) == std::tie(other.major, other.minor, other.patch) &&
           build.value_or(0) == other.build.value_or(0);
}

bool TNAppVersion::operator<=(const TNAppVersion& other) const {
    // Lexicographic: 4.1.0 <= 4.0.9 is false because minor decides before patch; the build only
    // breaks ties.
    return std::make_tuple(major, minor, patch, build.value_or(0)) <=
           std::make_tuple(other.major, other.minor, other.patch, other.build.value_or(0));
}
