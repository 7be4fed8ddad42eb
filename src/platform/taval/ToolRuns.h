// The runs of outside programs (the copy tool) for one device. Each runs in
// a process group of its own and is waited for as long as it works: one that
// writes nothing for a while (stopped, or waiting for what never comes, as a
// copy tool at work writes what it copies) is taken for hung, and it or one
// stopped by its caller ends
// with its whole group, asked with SIGTERM and killed when it does not heed
// it. A device pulled out ends its run at once. Nothing a run started
// outlives it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Tessor::taval {

class ToolRuns {
public:
    enum class Outcome { Succeeded, Failed, CannotStart, Hung, Stopped };
    // True when the run is to stop; asked every few milliseconds.
    using StopCheck = std::function<bool()>;

    // Runs `args` (the program found on the path, in a UTF-8 locale) and
    // waits for it: Succeeded when it exits with 0, Hung when it wrote no
    // byte for `still`. What it says on its standard error is kept
    // in `errors`, its first 64 KiB.
    [[nodiscard]] Outcome run(const std::vector<std::string>& args, std::chrono::milliseconds still,
                              const StopCheck& stop, std::string& errors);
    // Kills the run under way, its group with it, and returns once it is
    // gone; every later run is Stopped before it starts. Any thread.
    void end();

private:
    // Waits for the group's leader to end, reading what it says from
    // `said` meanwhile; when it stays still too long or is stopped first,
    // asks the group to end and gives it a grace time: then why it was cut.
    static std::optional<Outcome> watch(pid_t pid, int said, std::chrono::milliseconds still, const StopCheck& stop,
                                        std::string& errors);

    std::mutex m_mutex;
    std::condition_variable m_gone;
    pid_t m_running = 0;  // the leader of the group under way, unreaped
    bool m_ended = false;
};

}  // namespace Tessor::taval
