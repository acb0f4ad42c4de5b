// Runs a piece of a test as an ordinary user. Root may read any file, so a
// test of an unreadable file runs its body in a forked child that has given
// up root for the user 'nobody' (65534) first.
#pragma once

#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fifteen::test {

inline constexpr int CouldNotDropRoot = 250;

// The body's result (0 to 249) as the child's exit status; CouldNotDropRoot
// when root could not be given up, -1 when the child did not exit normally.
inline int RunUnprivileged(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0) {
            constexpr uid_t Nobody = 65534;
            if (setgroups(0, nullptr) != 0 || setresgid(Nobody, Nobody, Nobody) != 0 ||
                setresuid(Nobody, Nobody, Nobody) != 0 || geteuid() == 0) {
                _exit(CouldNotDropRoot);
            }
        }
        _exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace fifteen::test
