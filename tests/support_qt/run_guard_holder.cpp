// run_guard_holder NAME: takes a guard named NAME and prints "running" or "refused". When it
// runs, it holds the guard until its standard input closes, then exits 0; when refused it
// exits 3.

#include "support/qt/TNRunGuard.h"

#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: run_guard_holder NAME\n");
        return 2;
    }
    TNRunGuard guard(QString::fromLocal8Bit(argv[1]));
    if (!guard.tryToRun()) {
        std::printf("refused\n");
        return 3;
    }
    std::printf("running\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
