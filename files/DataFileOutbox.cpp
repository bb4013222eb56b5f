#include "files/DataFileOutbox.h"

#include <optional>
#include <utility>

namespace corvane {

void DataFileOutbox::Queue(Job::Kind kind, const std::string& path, std::string_view text) {
    std::lock_guard lock(queueMutex_);
    if (queued_ == queue_.size()) {
        queue_.emplace_back();
    }
    Job& job = queue_[queued_++];
    job.kind = kind;
    job.path.assign(path);
    job.text.assign(text);
}

std::vector<std::string> DataFileOutbox::Flush() {
    std::vector<std::string> messages;
    std::lock_guard file(fileMutex_);
    for (;;) {
        std::size_t count = 0;
        {
            std::lock_guard lock(queueMutex_);
            if (queued_ == 0) {
                break;
            }
            count = std::exchange(queued_, 0);
            std::swap(queue_, batch_);
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (!Run(batch_[i]).ok()) {
                // The appender says when the user has heard of this failure already.
                if (std::optional<std::string> message = appender_.TakeMessage()) {
                    messages.push_back(std::move(*message));
                }
            }
            std::lock_guard lock(faultMutex_);
            fault_ = appender_.Fault();
        }
    }
    return messages;
}

Status DataFileOutbox::Run(const Job& job) {
    switch (job.kind) {
        case Job::Begin: return appender_.BeginRecording(job.path);
        case Job::Retry: return appender_.Retry();
        case Job::Append: break;
    }
    return appender_.Append(job.path, job.text);
}

Status DataFileOutbox::Fault() const {
    std::lock_guard lock(faultMutex_);
    return fault_;
}

}  // namespace corvane
