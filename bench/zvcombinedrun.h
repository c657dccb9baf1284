// zvcombinedrun.h - what the window benchmarks share: the real zvcombined
// run on the procedure they wrote into a folder.
#pragma once

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#ifndef ZV_ZVCOMBINED
#error "a benchmark that runs zvcombined is given its path as ZV_ZVCOMBINED"
#endif

// Runs zvcombined in the folder, as its home, on the folder's bench.sys and
// bench.prc; false when it failed.
inline bool runZvcombinedOnce(const std::string& folder)
{
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        setenv("HOME", folder.c_str(), 1);
        execl(ZV_ZVCOMBINED, ZV_ZVCOMBINED, "-bench.sys", "PROC", "bench.prc", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
