#include "automation/AutomationServer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "automation/AutomationProtocol.h"
#include "automation/DeviceStateJson.h"
#include "automation/LocalSocket.h"
#include "automation/SocketPath.h"
#include "automation/SubscriberQueue.h"

namespace corvane {
namespace {

using ClientId = std::uint64_t;

// What a "send" collects, as `corvane-cli send` does.
constexpr std::chrono::milliseconds kSendWindow{1000};
// Readings moved from a subscriber's queue to its socket's buffer while less
// than this waits there; the rest waits in the bounded queue.
constexpr std::size_t kOutputHighWater = 64 * 1024;
constexpr std::size_t kReadChunk = 16 * 1024;
constexpr int kListenBacklog = 64;

std::string ReasonOf(const Error& error) {
    std::string text = error.text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text.empty() ? FailureName(error.kind) : text;
}

struct Client {
    UniqueFd fd;
    std::string input;   // bytes read and not yet taken as requests
    std::string output;  // bytes to write
    bool subscribed = false;
    bool awaitingMeter = false;  // a "set" or "send" runs: later requests wait in input
    bool inputEnded = false;     // the client has shut its writing side
    bool closing = false;        // close once output is out
    bool gone = false;           // close now
};

// The "set" or "send" a client asked for, between the I/O thread and the
// session's worker, which runs it. Shared with the worker's job, so that a
// job still running when the server stops finds it, not a server that is gone.
struct MeterRequests {
    std::mutex mutex;      //!< Protects everything below but abandoned. A leaf.
    std::string waiting;   // what the running request waits on; "" when none
    ClientId running = 0;  // whose request the worker runs; 0 when none
    std::vector<std::pair<ClientId, std::string>> answers;
    int wakeFd = -1;  // the I/O thread's wake-up; -1 once the server has stopped
    // Raised when the client of the running request has gone (or the server
    // stopped): its write stops between two bytes.
    std::atomic<bool> abandoned{false};

    void Wake() const {
        const std::uint64_t one = 1;
        if (wakeFd >= 0) (void)!::write(wakeFd, &one, sizeof one);
    }
};

}  // namespace

class AutomationServer::Impl {
public:
    Impl(MeterSession& session, AutomationLimits limits) : session_(session), limits_(limits) {}

    Status Start(const std::string& portName);
    void Stop();
    bool Serving() const { return io_.joinable(); }
    const std::string& Path() const { return path_; }
    AutomationCounts Counts() const;

private:
    // ---- the receive pump ----
    void Publish(const TakenReading& reading);
    // ---- the pump or the session's worker, where an alarm is told ----
    void PublishAlarm(const AlarmNews& news);
    // ---- any thread ----
    void Wake();
    // ---- the I/O thread ----
    void Loop();
    void Accept();
    void Read(ClientId id, Client& client);
    void TakeRequests(ClientId id, Client& client);
    void Handle(ClientId id, Client& client, const std::string& line);
    void RunOnMeter(ClientId id, Client& client, AutomationRequest request);
    void Answer(ClientId id, Client& client, const std::string& line);
    void Write(Client& client);
    void TopUpSubscribers();
    void DeliverMeterAnswers();
    void Remove(ClientId id);
    bool Finished(const Client& client) const;
    // Too much waits for the client to read: its requests wait too.
    bool HeldBack(const Client& client) const { return client.output.size() >= limits_.pendingBytesPerClient; }
    void NotePending(const Client& client);
    // Counts() for the clients as they are now.
    void CountClients();

    MeterSession& session_;
    const AutomationLimits limits_;
    std::string path_;
    UniqueFd listener_;
    UniqueFd wake_;
    std::thread io_;
    std::atomic<bool> stopping_{false};
    int readingListener_ = -1;
    int alarmListener_ = -1;

    std::map<ClientId, Client> clients_;  //!< The I/O thread's only (and Stop's, after the join).
    ClientId lastId_ = 0;                 //!< The I/O thread's only.

    std::mutex subscribersMutex_;  //!< Protects subscribers_. A leaf.
    std::map<ClientId, SubscriberQueue> subscribers_;

    std::shared_ptr<MeterRequests> requests_ = std::make_shared<MeterRequests>();

    std::atomic<std::size_t> clientCount_{0};
    std::atomic<std::size_t> heldBackCount_{0};
    std::atomic<std::size_t> peakPending_{0};
};

Status AutomationServer::Impl::Start(const std::string& portName) {
    if (Serving()) return Fail(Failure::CallerMistake, "The automation socket is served already.");
    if (const Status folder = PrepareSocketFolder(); !folder.ok()) return folder;
    const std::string path = SocketPathFor(portName);
    Result<UniqueFd> listening = ListenAt(path, kListenBacklog);
    if (!listening.ok()) return listening.error();
    UniqueFd wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!wake.Valid()) {
        const int code = errno;
        ::unlink(path.c_str());
        return Fail(Failure::OsError, "Cannot make the automation socket's wake-up: errno " + std::to_string(code),
                    code);
    }
    path_ = path;
    listener_ = std::move(listening).value();
    wake_ = std::move(wake);
    stopping_ = false;
    {
        std::lock_guard lock(requests_->mutex);
        requests_->wakeFd = wake_.Get();
    }
    readingListener_ = session_.AddReadingListener([this](const TakenReading& reading) { Publish(reading); });
    alarmListener_ = session_.AddAlarmListener([this](const AlarmNews& news) { PublishAlarm(news); });
    io_ = std::thread([this] { Loop(); });
    return Success();
}

void AutomationServer::Impl::Stop() {
    if (!Serving()) return;
    session_.RemoveReadingListener(readingListener_);  // the pump no longer pushes nor wakes
    session_.RemoveAlarmListener(alarmListener_);
    readingListener_ = -1;
    alarmListener_ = -1;
    stopping_ = true;
    Wake();
    io_.join();
    clients_.clear();
    {
        std::lock_guard lock(subscribersMutex_);
        subscribers_.clear();
    }
    {
        // A request the worker still runs finds nobody to tell, and stops
        // writing between two bytes.
        std::lock_guard lock(requests_->mutex);
        requests_->wakeFd = -1;
        requests_->abandoned = requests_->running != 0;
    }
    requests_ = std::make_shared<MeterRequests>();
    listener_.Reset();
    wake_.Reset();
    ::unlink(path_.c_str());
}

void AutomationServer::Impl::Publish(const TakenReading& reading) {
    bool wake = false;
    {
        std::lock_guard lock(subscribersMutex_);
        if (subscribers_.empty()) return;
        const std::string line = ReadingJson(reading) + "\n";
        for (auto& [id, queue] : subscribers_) wake = queue.Push(line) || wake;
    }
    if (wake) Wake();
}

void AutomationServer::Impl::PublishAlarm(const AlarmNews& news) {
    const std::string line = AlarmLine(news);  // alarms are rare: made before the lock, subscribers or not
    bool wake = false;
    {
        std::lock_guard lock(subscribersMutex_);
        for (auto& [id, queue] : subscribers_) wake = queue.PushAlarm(line) || wake;
    }
    if (wake) Wake();
}

void AutomationServer::Impl::Wake() {
    const std::uint64_t one = 1;
    // Full (it never is: the I/O thread reads it at once) or closed: nothing to wake.
    (void)!::write(wake_.Get(), &one, sizeof one);
}

void AutomationServer::Impl::Loop() {
    std::vector<pollfd> polled;
    std::vector<ClientId> ids;
    while (!stopping_) {
        TopUpSubscribers();
        CountClients();
        polled.assign({{listener_.Get(), POLLIN, 0}, {wake_.Get(), POLLIN, 0}});
        ids.clear();
        for (const auto& [id, client] : clients_) {
            short events = 0;
            if (!client.awaitingMeter && !client.closing && !client.inputEnded && !HeldBack(client)) events |= POLLIN;
            if (!client.output.empty()) events |= POLLOUT;
            polled.push_back({client.fd.Get(), events, 0});
            ids.push_back(id);
        }
        if (::poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;  // cannot happen with valid descriptors; Stop still joins
        }
        if (polled[1].revents != 0) {
            std::uint64_t count = 0;
            (void)!::read(wake_.Get(), &count, sizeof count);
        }
        DeliverMeterAnswers();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            Client& client = clients_.at(ids[i]);
            const short revents = polled[i + 2].revents;
            if ((revents & POLLIN) != 0) Read(ids[i], client);
            if ((revents & (POLLERR | POLLNVAL)) != 0 || ((revents & POLLHUP) != 0 && (revents & POLLIN) == 0)) {
                client.gone = true;
            }
            if (!client.gone && !client.output.empty()) {
                Write(client);
                if (!client.gone) TakeRequests(ids[i], client);  // those held back while it did not read
            }
            if (client.gone || Finished(client)) Remove(ids[i]);
        }
        if ((polled[0].revents & POLLIN) != 0) Accept();
    }
}

bool AutomationServer::Impl::Finished(const Client& client) const {
    if (!client.output.empty() || client.awaitingMeter) return false;
    return client.closing || (client.inputEnded && !client.subscribed);
}

void AutomationServer::Impl::Accept() {
    for (;;) {
        UniqueFd fd(::accept4(listener_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.Valid()) return;  // none waits (or none can be had now: poll tells again)
        if (clients_.size() >= limits_.maxClients) {
            const std::string answer = ErrorAnswer(
                kAnswerTooManyClients, std::to_string(limits_.maxClients) + " clients are connected already.");
            (void)!::send(fd.Get(), answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            continue;
        }
        Client client;
        client.fd = std::move(fd);
        clients_.emplace(++lastId_, std::move(client));
    }
}

void AutomationServer::Impl::Read(ClientId id, Client& client) {
    char buffer[kReadChunk];
    const ssize_t n = ::recv(client.fd.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
        client.input.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
        client.inputEnded = true;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        client.gone = true;
        return;
    }
    TakeRequests(id, client);
}

void AutomationServer::Impl::TakeRequests(ClientId id, Client& client) {
    while (!client.awaitingMeter && !client.closing && !HeldBack(client)) {
        const std::size_t end = client.input.find('\n');
        const std::size_t length = end == std::string::npos ? client.input.size() : end;
        if (length > kMaxRequestBytes) {
            client.input.clear();
            Answer(id, client,
                   ErrorAnswer(kAnswerTooLong, "A request line is at most " + std::to_string(kMaxRequestBytes) +
                                                   " bytes; the connection is closed."));
            client.closing = true;
            return;
        }
        // The last line of a client that has stopped writing needs no "\n".
        if (end == std::string::npos && (!client.inputEnded || client.input.empty())) return;
        std::string line = client.input.substr(0, length);
        client.input.erase(0, end == std::string::npos ? length : end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Handle(id, client, line);
    }
}

void AutomationServer::Impl::Handle(ClientId id, Client& client, const std::string& line) {
    Result<AutomationRequest> parsed = ParseRequest(line);
    if (!parsed.ok()) return Answer(id, client, ParseErrorAnswer(parsed.error()));
    AutomationRequest& request = parsed.value();
    switch (request.op) {
        case RequestOp::GetStatus: return Answer(id, client, StatusAnswer(session_.State(), session_.DroppedLines()));
        case RequestOp::Subscribe:
            Answer(id, client, OkAnswer());
            if (!client.subscribed) {
                // After the answer: every reading from now on follows it.
                std::lock_guard lock(subscribersMutex_);
                subscribers_.emplace(id, SubscriberQueue(limits_.subscriberQueueLines));
                client.subscribed = true;
            }
            return;
        case RequestOp::Set: {
            const Result<std::vector<MeterCommand>> planned = PlannedCommands(request.setting, session_.State());
            if (!planned.ok()) return Answer(id, client, ErrorAnswer(kAnswerUnavailable, planned.error().text));
            return RunOnMeter(id, client, std::move(request));
        }
        case RequestOp::Send: {
            // Refused here, not by the session, so that it never waits for its turn.
            const Status fits = CheckRawText(request.text);
            if (!fits.ok()) return Answer(id, client, ErrorAnswer(kAnswerTextTooLong, fits.error().text));
            return RunOnMeter(id, client, std::move(request));
        }
    }
}

void AutomationServer::Impl::RunOnMeter(ClientId id, Client& client, AutomationRequest request) {
    // Asked before the lock is taken: no lock of ours is held around the session.
    const bool ownersCommand = session_.CommandInFlight();
    std::string waitsOn = WaitingText(request, session_.State());
    std::string refusal;
    {
        std::lock_guard lock(requests_->mutex);
        if (!requests_->waiting.empty()) {
            refusal = "another command waits: " + requests_->waiting;
        } else if (ownersCommand) {
            refusal = "another command waits for the meter's reply";
        } else {
            requests_->waiting = std::move(waitsOn);
            requests_->running = id;
            requests_->abandoned = false;
            client.awaitingMeter = true;
        }
    }
    if (!refusal.empty()) return Answer(id, client, ErrorAnswer(kAnswerRefused, refusal));
    // The worker runs it in its turn; the answer comes back through requests_.
    std::shared_ptr<MeterRequests> requests = requests_;
    // The session outlives its worker's jobs; the server may not.
    auto exchange = [requests, session = &session_,
                     request = std::move(request)](MeterExchanges& meter) -> Result<std::string> {
        meter.SetWriteStopCheck([requests] { return requests->abandoned.load(); });
        std::string answer;
        if (request.op == RequestOp::Set) {
            const Status applied = ApplySetting(meter, request.setting);
            answer = applied.ok() ? StatusAnswer(session->State(), session->DroppedLines())
                                  : ErrorAnswer(kAnswerFailed, ReasonOf(applied.error()));
        } else {
            const Result<std::string> collected = meter.SendRawAndCollect(request.text, kSendWindow);
            answer = collected.ok() ? LinesAnswer(collected.value())
                                    : ErrorAnswer(kAnswerFailed, ReasonOf(collected.error()));
        }
        meter.SetWriteStopCheck({});
        return answer;
    };
    (void)session_.Run<std::string>(std::move(exchange), [requests, id](const Result<std::string>& answer) {
        std::lock_guard lock(requests->mutex);
        requests->answers.emplace_back(
            id, answer.ok() ? answer.value() : ErrorAnswer(kAnswerFailed, ReasonOf(answer.error())));
        requests->waiting.clear();
        requests->running = 0;
        requests->Wake();
    });
}

void AutomationServer::Impl::Answer(ClientId id, Client& client, const std::string& line) {
    if (client.subscribed) {
        // The readings taken before the answer go first.
        std::lock_guard lock(subscribersMutex_);
        subscribers_.at(id).TakeInto(client.output, std::string::npos);
    }
    client.output += line;
    NotePending(client);
}

void AutomationServer::Impl::NotePending(const Client& client) {
    // Only the I/O thread writes it.
    if (client.output.size() > peakPending_.load()) peakPending_ = client.output.size();
}

void AutomationServer::Impl::CountClients() {
    std::size_t heldBack = 0;
    for (const auto& [id, client] : clients_) heldBack += HeldBack(client) ? 1 : 0;
    clientCount_ = clients_.size();
    heldBackCount_ = heldBack;
}

AutomationCounts AutomationServer::Impl::Counts() const {
    AutomationCounts counts;
    counts.clients = clientCount_.load();
    counts.heldBack = heldBackCount_.load();
    counts.peakPendingBytes = peakPending_.load();
    return counts;
}

void AutomationServer::Impl::Write(Client& client) {
    std::size_t written = 0;
    while (written < client.output.size()) {
        const ssize_t n = ::send(client.fd.Get(), client.output.data() + written, client.output.size() - written,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) client.gone = true;
            break;
        }
    }
    client.output.erase(0, written);
}

void AutomationServer::Impl::TopUpSubscribers() {
    std::lock_guard lock(subscribersMutex_);
    for (auto& [id, queue] : subscribers_) {
        Client& client = clients_.at(id);
        queue.TakeInto(client.output, kOutputHighWater);
        NotePending(client);
    }
}

void AutomationServer::Impl::DeliverMeterAnswers() {
    std::vector<std::pair<ClientId, std::string>> ready;
    {
        std::lock_guard lock(requests_->mutex);
        ready.swap(requests_->answers);
    }
    for (auto& [id, line] : ready) {
        const auto found = clients_.find(id);
        if (found == clients_.end()) continue;  // it went while the meter was asked
        Client& client = found->second;
        client.awaitingMeter = false;
        Answer(id, client, line);
        TakeRequests(id, client);  // what it sent meanwhile
    }
}

void AutomationServer::Impl::Remove(ClientId id) {
    Client& client = clients_.at(id);
    if (client.subscribed) {
        std::lock_guard lock(subscribersMutex_);
        subscribers_.erase(id);
    }
    if (client.awaitingMeter) {
        std::lock_guard lock(requests_->mutex);
        if (requests_->running == id) requests_->abandoned = true;  // its write stops between two bytes
    }
    clients_.erase(id);
}

AutomationServer::AutomationServer(MeterSession& session, AutomationLimits limits)
    : impl_(std::make_unique<Impl>(session, limits)) {}

AutomationServer::~AutomationServer() { Stop(); }

Status AutomationServer::Start(const std::string& portName) { return impl_->Start(portName); }

Status AutomationServer::CheckNotServed(const std::string& portName) {
    return CheckNobodyListens(SocketPathFor(portName));
}

void AutomationServer::Stop() { impl_->Stop(); }

bool AutomationServer::Serving() const { return impl_->Serving(); }

std::string AutomationServer::SocketPath() const { return impl_->Serving() ? impl_->Path() : std::string(); }

AutomationCounts AutomationServer::Counts() const { return impl_->Counts(); }

}  // namespace corvane
