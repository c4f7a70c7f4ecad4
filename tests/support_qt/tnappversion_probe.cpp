// Prints, one per line, the release channel and the running version's three texts, as this
// process sees them from where its executable lies.

#include "support/qt/TNAppVersion.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    const TNAppVersion running = TNAppVersion::getAppVersion();
    std::printf("%d\n%s\n%s\n%s\n", TNGetCurrentReleaseChannel(), running.asString().toUtf8().constData(),
                running.asStringWithBuild().toUtf8().constData(), running.asFullString().toUtf8().constData());
    return 0;
}
