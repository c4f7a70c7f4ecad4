#pragma once
// The application's version value, and the release channel that decides whether the running
// version carries the "dev" tag.

#include <QString>

#include <optional>

class TNAppVersion {
public:
    TNAppVersion(int major, int minor, int patch, std::optional<int> build = std::nullopt,
                 std::optional<QString> tag = std::nullopt);

    // Makes this object the running version: the given numbers with the build number and commit
    // of this build (none outside a git checkout), tagged "dev" on the development channel.
    TNAppVersion& constructRunningVersion(int major, int minor, int patch);

    // A copy of the process's running version, the project's, made on first use.
    static TNAppVersion getAppVersion();

    QString asString() const;           // 4.0.0, or 4.0.0 dev
    QString asStringWithBuild() const;  // 4.0.0 dev (build 312), or ... (local)
    QString asFullString() const;       // 4.0.0 dev (build 312-9d298d3a)

    // "major.minor.patch" with three decimal int numbers; nothing for any other text.
    static std::optional<TNAppVersion> fromString(const QString& text);

    // Commit and tag are not compared; an absent build counts as build 0.
    bool operator==(const TNAppVersion& other) const;
    bool operator<=(const TNAppVersion& other) const;

    int major;
    int minor;
    int patch;
    std::optional<int> build;
    std::optional<QString> commit;
    std::optional<QString> tag;
};

// The release channel, read once per process from "appconfig.ini" in the application's
// resources folder: 1 for Production, 0 for Development (also when the file is missing).
int TNGetCurrentReleaseChannel();
