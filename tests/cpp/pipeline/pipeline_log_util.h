#pragma once
// A JIT event log in a private directory, and its lines read back after the log is closed.

#include <memory>
#include <string>
#include <vector>

#include "trace/event_log.h"
#include "../base/temp_directory.h"

namespace qm::pipeline::test {

class LogFile {
public:
    LogFile() : path_(dir_.file("jit.log")) {
        auto opened = trace::EventLog::open(path_, trace::EventLogKind::Jit);
        EXPECT_TRUE(opened.is_ok());
        if (opened.is_ok()) log_ = std::move(opened).value();
    }

    const std::shared_ptr<trace::EventLog>& log() const { return log_; }

    // Closes the log (every holder must have let go) and returns its lines.
    std::vector<std::string> close_and_read() {
        log_.reset();
        std::ifstream in(path_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    qm::test::Directory dir_;
    std::string path_;
    std::shared_ptr<trace::EventLog> log_;
};

}  // namespace qm::pipeline::test
