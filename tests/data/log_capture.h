// Captures every spdlog line written while it lives (installed as the default logger at the
// most verbose level), so tests can check the exact lines and their levels.
#pragma once

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// Replaces spdlog's default logger with one that appends to a list in memory, and puts the
// previous logger back on destruction. The readers all go through Lines(), which copies the list
// under linesMutex, so they search a snapshot while other threads may go on logging. Nested
// captures must end in reverse order, because each one restores the logger it found.
class LogCapture {
  public:
    struct Line {
        spdlog::level::level_enum level;
        std::string text;
    };

    LogCapture() : sink_(std::make_shared<Sink>()), previous_(spdlog::default_logger()) {
        auto logger = std::make_shared<spdlog::logger>("capture", sink_);
        // A new spdlog logger starts at info, which would drop debug and trace lines before they
        // reach the sink.
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(logger);
    }
    ~LogCapture() { spdlog::set_default_logger(previous_); }
    // A copy would restore the previous logger a second time, when it is destroyed itself.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const {
        std::lock_guard<std::mutex> lock(sink_->linesMutex);
        return sink_->lines;
    }
    std::vector<std::string> Texts(spdlog::level::level_enum level) const {
        std::vector<std::string> out;
        for (const Line& l : Lines())
            if (l.level == level) out.push_back(l.text);
        return out;
    }
    std::vector<std::string> Errors() const { return Texts(spdlog::level::err); }
    // Whether a line of `level` contains `part`.
    bool Has(spdlog::level::level_enum level, const std::string& part) const {
        auto lines = Lines();
        return std::any_of(lines.begin(), lines.end(), [&](const Line& l) {
            return l.level == level && l.text.find(part) != std::string::npos;
        });
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(sink_->linesMutex);
        sink_->lines.clear();
    }

  private:
    struct Sink : spdlog::sinks::base_sink<std::mutex> {
        // The base sink's own mutex is out of the readers' reach, so the list has one that both
        // sides can lock.
        std::mutex linesMutex;
        std::vector<Line> lines;
        void sink_it_(const spdlog::details::log_msg& msg) override {
            std::lock_guard<std::mutex> lock(linesMutex);
            // The payload is a view valid during this call, so its characters are copied. It is
            // the bare message, without the time or level that a pattern would add.
            lines.push_back({msg.level, std::string(msg.payload.data(), msg.payload.size())});
        }
        void flush_() override {}
    };
    std::shared_ptr<Sink> sink_;
    std::shared_ptr<spdlog::logger> previous_;
};

}  // namespace testing_support
