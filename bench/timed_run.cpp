// Runs a command and prints its wall time in seconds, to the millisecond, and its peak memory in
// KiB: "SECONDS KIB". /usr/bin/time shows only hundredths of a second, too coarse for commands of
// a tenth of a second, and timing from the shell adds its own start-up of tens of milliseconds.
// The command's own output goes to /dev/null. Exits with the command's status, so that a failed
// conversion stops the benchmark instead of timing its failure.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: timed_run COMMAND [ARGUMENT...]\n");
        return 2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (const int failure = posix_spawnp(&child, argv[1], &actions, nullptr, argv + 1, environ); failure != 0) {
        std::fprintf(stderr, "%s: %s\n", argv[1], std::strerror(failure));
        return 127;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        std::perror("waitpid");
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("%.3f %ld\n", seconds, usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
