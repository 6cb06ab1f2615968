/*
 * Starts a program with posix_spawn, polls until it ends or its time is up, then turns the wait
 * status into an exit code and reads the log back. The argument and environment strings are first
 * copied into arrays of C pointers, which must stay alive until the spawn call returns.
 */
#include "ChildProgramRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
constexpr auto pollInterval = std::chrono::milliseconds (20);

// Drops the inherited HOME entry before adding the new one, because with two entries it would be
// up to the child which one counts.
std::vector<juce::String> environmentWithHome (const juce::File& home)
{
    std::vector<juce::String> variables;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (! juce::String (*entry).startsWith ("HOME="))
            variables.emplace_back (*entry);
    variables.push_back ("HOME=" + home.getFullPathName());
    return variables;
}

// The pointers refer into storage, which must outlive them unchanged. Storage is filled completely
// first, since growing it can move short strings and leave earlier pointers dangling. The closing
// null marks the array's end for posix_spawn.
std::vector<char*> pointersTo (std::vector<juce::String>& strings, std::vector<std::string>& storage)
{
    storage.clear();
    for (const auto& s : strings)
        storage.push_back (s.toStdString());
    std::vector<char*> pointers;
    for (auto& s : storage)
        pointers.push_back (s.data());
    pointers.push_back (nullptr);
    return pointers;
}
} // namespace

ChildProgramRun ChildProgramRun::run (const juce::StringArray& arguments, const juce::File& workingFolder,
                                      const juce::File& logFile, juce::RelativeTime deadline)
{
    ChildProgramRun result;
    workingFolder.createDirectory();
    logFile.deleteFile();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, logFile.getFullPathName().toRawUTF8(),
                                      O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the open action: standard error then shares the log's file offset, so neither
    // stream overwrites the other.
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np (&actions, workingFolder.getFullPathName().toRawUTF8());

    std::vector<juce::String> argumentStrings (arguments.begin(), arguments.end());
    auto environment = environmentWithHome (workingFolder);
    std::vector<std::string> argumentStorage, environmentStorage;
    auto argv = pointersTo (argumentStrings, argumentStorage);
    auto envp = pointersTo (environment, environmentStorage);

    pid_t pid = 0;
    // The first argument is the program's path; PATH is not searched.
    result.started = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy (&actions);
    if (! result.started)
        return result;

    const auto end = juce::Time::getCurrentTime() + deadline;
    int status = 0;
    for (;;)
    {
        // Gives 0 while the child still runs, its pid once it has ended and -1 on an error.
        const pid_t finished = waitpid (pid, &status, WNOHANG);
        if (finished == pid)
            break;
        if (finished < 0)
            return result;
        if (juce::Time::getCurrentTime() > end)
        {
            result.timedOut = true;
            kill (pid, SIGKILL);
            // Reaps the killed child and fills status, so a timeout normally gives 128 + 9 = 137.
            waitpid (pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for (pollInterval);
    }

    if (WIFEXITED (status))
        result.exitCode = WEXITSTATUS (status);
    else if (WIFSIGNALED (status))
        result.exitCode = 128 + WTERMSIG (status);
    result.output = logFile.loadFileAsString();
    return result;
}
