#pragma once

#include <csignal>
#include <sys/resource.h>

/** Files of this process may not grow past the limit while it lives: writes beyond it are cut
    short, for root as well as for anyone, as on a full disk. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        std::signal (SIGXFSZ, SIG_IGN);   // a short write, not the end of the process
        getrlimit (RLIMIT_FSIZE, &saved);
        auto limited = saved;
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~ScopedFileSizeLimit() { setrlimit (RLIMIT_FSIZE, &saved); }

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

private:
    rlimit saved {};
};
