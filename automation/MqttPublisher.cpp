#include "automation/MqttPublisher.h"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>

#include "automation/AlarmJson.h"
#include "automation/DeviceStateJson.h"
#include "automation/MqttLibrary.h"
#include "automation/MqttTrust.h"
#include "base/Windows1252Text.h"

namespace corvane {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kKeepAliveSeconds = 10;  // a broker that goes silent is noticed within 15 s
constexpr int kReadingQos = 0;
constexpr int kStateQos = 1;    // "online", "offline", the will, the state and the alarms
constexpr int kVerifyPeer = 1;  // SSL_VERIFY_PEER: a broker whose certificate fails the check is refused
constexpr std::chrono::milliseconds kStatusCheck{1000};
constexpr int kLoopWaitMs = 250;  // the network thread looks at the connection's age this often
// libmosquitto 2.0's loop returns at once, again and again, while a TLS
// handshake that did not finish inside the connect call waits for the
// broker: before the log-in is answered, a loop that returned this fast is
// followed by a pause, so the wait costs no processor time.
constexpr std::chrono::milliseconds kBusyLoop{1};
constexpr std::chrono::milliseconds kBusyLoopPause{10};
constexpr std::chrono::milliseconds kDisconnectWait{2000};
constexpr double kTimeSlack = 1e-9;  // the meter's times are whole milliseconds

Status Refused(const std::string& what, int code) {
    return Fail(Failure::CallerMistake,
                "libmosquitto refused the MQTT " + what + ": " + mosquitto_strerror(code) + ".");
}

// TLS with the broker's certificate checked against `trust` and its host name
// against the URL's: never unverified.
Status UseTls(mosquitto* client, const MqttTrust& trust) {
    const char* file = trust.caFile.empty() ? nullptr : trust.caFile.c_str();
    const char* folder = trust.caFolder.empty() ? nullptr : trust.caFolder.c_str();
    int code = mosquitto_tls_set(client, file, folder, nullptr, nullptr, nullptr);
    if (code != MOSQ_ERR_SUCCESS) return Refused("CA certificates " + trust.caFile + trust.caFolder, code);
    code = mosquitto_tls_opts_set(client, kVerifyPeer, nullptr, nullptr);
    if (code == MOSQ_ERR_SUCCESS) code = mosquitto_tls_insecure_set(client, false);
    if (code != MOSQ_ERR_SUCCESS) return Refused("TLS settings", code);
    return Success();
}

// The reason in one of the library's error lines: OpenSSL's own wording
// ("OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed"
// says "certificate verify failed"), or the line without its "Error: ".
std::string ReasonOf(std::string_view line) {
    constexpr std::string_view kOpenSsl = "OpenSSL Error";
    constexpr std::string_view kError = "Error: ";
    if (line.substr(0, kOpenSsl.size()) == kOpenSsl) return std::string(line.substr(line.rfind(':') + 1));
    if (line.substr(0, kError.size()) == kError) line.remove_prefix(kError.size());
    return std::string(line);
}

}  // namespace

MqttPublisher::MqttPublisher(MeterSession& session, MqttPublisherOptions options, NoticeHandler onNotice)
    : session_(session), options_(std::move(options)), onNotice_(std::move(onNotice)) {}

MqttPublisher::~MqttPublisher() { Stop(); }

Status MqttPublisher::Start() {
    if (started_) return Fail(Failure::CallerMistake, "The MQTT publisher was started before.");
    UseMosquittoLibrary();
    Result<MqttTrust> trust = MqttTrustFor(options_.target, options_.caFile);
    if (!trust.ok()) return trust.error();
    topics_ = MqttTopicsFor(options_.target.prefix, ToUtf8FromWindows1252(session_.State().serialNumber));
    // No client id: the library makes a random one, so two programs never push each other off the broker.
    client_ = mosquitto_new(nullptr, true, this);
    if (client_ == nullptr) return Fail(Failure::OsError, "libmosquitto could not make an MQTT client.");
    const Status set = Configure(trust.value());
    if (!set.ok()) {
        mosquitto_destroy(client_);
        client_ = nullptr;
        return set;
    }
    queue_.reserve(options_.queueCapacity);
    started_ = true;
    listenerId_ = session_.AddReadingListener([this](const TakenReading& reading) { Take(reading); });
    alarmListenerId_ = session_.AddAlarmListener([this](const AlarmNews& news) { TakeAlarm(news); });
    thread_ = std::thread([this] { Run(); });
    network_ = std::thread([this] { Network(); });
    return Success();
}

Status MqttPublisher::Configure(const MqttTrust& trust) {
    const std::string offline = "offline";
    int code = mosquitto_will_set(client_, topics_.online.c_str(), static_cast<int>(offline.size()), offline.data(),
                                  kStateQos, true);
    if (code == MOSQ_ERR_SUCCESS && !options_.credentials.user.empty()) {
        code = mosquitto_username_pw_set(client_, options_.credentials.user.c_str(),
                                         options_.credentials.password.c_str());
    }
    // The network thread is ours: the library must not write from the publishing thread.
    if (code == MOSQ_ERR_SUCCESS) code = mosquitto_threaded_set(client_, true);
    if (code != MOSQ_ERR_SUCCESS) return Refused("settings", code);
    if (options_.target.tls) {
        const Status tls = UseTls(client_, trust);
        if (!tls.ok()) return tls;
    }
    mosquitto_connect_callback_set(client_, OnConnect);
    mosquitto_disconnect_callback_set(client_, OnDisconnect);
    return Success();
}

void MqttPublisher::Stop() {
    if (!started_ || stopped_) return;
    stopped_ = true;
    session_.RemoveReadingListener(listenerId_);
    session_.RemoveAlarmListener(alarmListenerId_);
    {
        std::lock_guard lock(queueMutex_);
        stopRequested_ = true;
    }
    wake_.notify_one();
    thread_.join();   // it has published what was queued, "offline", and disconnected
    network_.join();  // the disconnect has gone out, or 2 s have passed
    mosquitto_destroy(client_);
    client_ = nullptr;
    connected_ = false;
}

// ---- the pump -------------------------------------------------------------------

void MqttPublisher::Take(const TakenReading& reading) {
    if (!DueByInterval(reading)) return;
    if (!connected_.load()) {
        ++dropped_;
        return;
    }
    bool wasEmpty = false;
    {
        std::lock_guard lock(queueMutex_);
        if (queue_.size() >= options_.queueCapacity) {
            ++dropped_;
            return;
        }
        wasEmpty = queue_.empty();
        queue_.push_back(reading);
    }
    if (wasEmpty) wake_.notify_one();  // the thread waits only when the queue is empty
}

void MqttPublisher::TakeAlarm(const AlarmNews& news) {
    {
        std::lock_guard lock(queueMutex_);
        if (alarms_.size() >= options_.alarmQueueCapacity) {
            // The broker has been away a long while: the latest alarms tell the state it is to retain.
            alarms_.pop_front();
            ++alarmsDropped_;
        }
        alarms_.push_back(news);
    }
    wake_.notify_one();
}

bool MqttPublisher::DueByInterval(const TakenReading& reading) {
    if (options_.intervalSeconds <= 0) return true;
    const double t = reading.secondsSinceConnect;
    // A time before the last one: the port was opened again and the meter's clock restarted.
    if (lastDue_ && t >= *lastDue_ && t - *lastDue_ < options_.intervalSeconds - kTimeSlack) return false;
    lastDue_ = t;
    return true;
}

// ---- the publisher thread ---------------------------------------------------------

void MqttPublisher::Run() {
    std::vector<TakenReading> batch;
    batch.reserve(options_.queueCapacity);
    unsigned announced = 0;
    Clock::time_point nextStatusCheck = Clock::now() + kStatusCheck;
    for (;;) {
        unsigned connections = 0;
        bool stopping = false;
        {
            std::unique_lock lock(queueMutex_);
            wake_.wait_until(lock, nextStatusCheck, [&] {
                return stopRequested_ || !queue_.empty() || connections_ != announced ||
                       (!alarms_.empty() && connected_.load());
            });
            batch.swap(queue_);
            connections = connections_;
            stopping = stopRequested_;
        }
        if (connections != announced) {
            announced = connections;
            Announce();
        }
        for (const TakenReading& reading : batch) PublishReading(reading);
        batch.clear();
        PublishAlarms(announced);
        if (Clock::now() >= nextStatusCheck) {
            PublishStatus(false);
            nextStatusCheck = Clock::now() + kStatusCheck;
        }
        if (stopping) break;
    }
    {
        std::lock_guard lock(queueMutex_);  // those the broker, away, never got
        alarmsDropped_ += static_cast<long>(alarms_.size());
        alarms_.clear();
    }
    if (connected_.load()) Publish(topics_.online, "offline", kStateQos, true);
    StopNetwork();                  // first: the end of this connection is no news
    mosquitto_disconnect(client_);  // the network thread writes it, with "offline"
}

void MqttPublisher::Announce() {
    Publish(topics_.online, "online", kStateQos, true);
    PublishStatus(true);
}

void MqttPublisher::PublishReading(const TakenReading& reading) {
    const bool sent = connected_.load() && Publish(topics_.reading, ReadingJson(reading), kReadingQos, false);
    ++(sent ? published_ : dropped_);
}

void MqttPublisher::PublishStatus(bool evenIfUnchanged) {
    if (!connected_.load()) return;
    std::string status = DeviceStateObject(session_.State(), session_.DroppedLines()).dump();
    if (!evenIfUnchanged && status == lastStatus_) return;
    if (Publish(topics_.status, status, kStateQos, true)) lastStatus_ = std::move(status);
}

// While the broker is away they wait, and on a new connection they follow
// "online" and the state. One handed over just as the connection ends is not
// lost: libmosquitto sends it again (QoS 1) on the next one.
void MqttPublisher::PublishAlarms(unsigned announced) {
    std::deque<AlarmNews> ready;
    {
        std::lock_guard lock(queueMutex_);
        if (!connected_.load() || connections_ != announced) return;
        ready.swap(alarms_);
    }
    for (const AlarmNews& news : ready) {
        ++(Publish(topics_.alarm, AlarmJson(news), kStateQos, true) ? alarmsPublished_ : alarmsDropped_);
    }
}

bool MqttPublisher::Publish(const std::string& topic, const std::string& payload, int qos, bool retain) {
    return mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), qos,
                             retain) == MOSQ_ERR_SUCCESS;
}

// ---- the network thread ---------------------------------------------------------

void MqttPublisher::Network() {
    std::chrono::milliseconds delay = options_.retryFirst;
    for (;;) {
        int error = 0;
        const int code = Try(error);
        if (NetworkStopped()) return;
        // A broker that drops every connection at once is not tried faster for it.
        if (upInTry_ && Clock::now() - upSince_ >= MqttLinkState::kLasting) delay = options_.retryFirst;
        LinkEnded(code, error);
        if (WaitOrStop(delay)) return;
        delay = std::min(delay + options_.retryFirst, options_.retryMost);
    }
}

int MqttPublisher::Try(int& error) {
    upInTry_ = false;
    refusal_.clear();
    {
        std::lock_guard lock(reasonMutex_);
        libraryError_.clear();
    }
    // The library's error lines say why a TLS handshake failed; they are
    // listened to only until a connection is accepted, as formatting every
    // line would cost each publish.
    mosquitto_log_callback_set(client_, OnLog);
    bool listening = true;
    int code = mosquitto_connect_async(client_, options_.target.host.c_str(), options_.target.port, kKeepAliveSeconds);
    error = errno;
    std::optional<Clock::time_point> stopSeen;
    while (code == MOSQ_ERR_SUCCESS) {
        const Clock::time_point looped = Clock::now();
        code = mosquitto_loop(client_, kLoopWaitMs, 1);
        error = errno;
        if (!upInTry_ && Clock::now() - looped < kBusyLoop) std::this_thread::sleep_for(kBusyLoopPause);
        if (listening && upInTry_) {
            mosquitto_log_callback_set(client_, nullptr);
            listening = false;
        }
        LinkTick();
        if (NetworkStopped()) {  // an accepted connection gets its disconnect out, if it can
            if (!stopSeen) stopSeen = Clock::now();
            if (!upInTry_ || Clock::now() - *stopSeen > kDisconnectWait) break;
        }
    }
    if (listening) mosquitto_log_callback_set(client_, nullptr);
    return code;
}

bool MqttPublisher::NetworkStopped() {
    std::lock_guard lock(networkMutex_);
    return networkStop_;
}

bool MqttPublisher::WaitOrStop(std::chrono::milliseconds delay) {
    std::unique_lock lock(networkMutex_);
    return networkWake_.wait_for(lock, delay, [this] { return networkStop_; });
}

void MqttPublisher::StopNetwork() {
    {
        std::lock_guard lock(networkMutex_);
        networkStop_ = true;
    }
    networkWake_.notify_one();
}

// ---- the connection's news ---------------------------------------------------------

void MqttPublisher::OnConnect(mosquitto*, void* self, int code) {
    auto& publisher = *static_cast<MqttPublisher*>(self);
    if (code == 0) {
        publisher.upInTry_ = true;
        publisher.upSince_ = Clock::now();
        publisher.LinkUp();
    } else {
        publisher.refusal_ = mosquitto_connack_string(code);
    }
}

void MqttPublisher::OnDisconnect(mosquitto*, void* self, int) {
    // At once, so that the pump drops the readings; the news comes when the try has ended.
    static_cast<MqttPublisher*>(self)->connected_ = false;
}

void MqttPublisher::OnLog(mosquitto*, void* self, int level, const char* text) {
    if ((level & MOSQ_LOG_ERR) == 0 || text == nullptr) return;
    auto& publisher = *static_cast<MqttPublisher*>(self);
    std::lock_guard lock(publisher.reasonMutex_);
    publisher.libraryError_ = text;
}

void MqttPublisher::LinkUp() {
    std::lock_guard lock(linkMutex_);
    const std::optional<MqttNotice> notice = link_.Up(Clock::now());
    everConnected_ = true;
    {
        std::lock_guard queueLock(queueMutex_);  // together: the alarms wait for this connection's "online"
        connected_ = true;
        ++connections_;
    }
    wake_.notify_one();
    Tell(notice, "");
}

void MqttPublisher::LinkTick() {
    if (!upInTry_) return;
    std::lock_guard lock(linkMutex_);
    Tell(link_.Tick(Clock::now()), "");
}

void MqttPublisher::LinkEnded(int code, int error) {
    std::string logged;
    {
        std::lock_guard lock(reasonMutex_);
        logged = libraryError_;
    }
    MqttTryEnd end = MqttTryEnd::Unreachable;
    std::string reason = code == MOSQ_ERR_ERRNO       ? std::strerror(error)
                         : code == MOSQ_ERR_KEEPALIVE ? "no answer in time"  // the library calls it "Unknown error"
                                                      : mosquitto_strerror(code);
    // A handshake that did not finish inside the connect call ends, when the
    // certificate fails the check, only at the keep-alive check, unexplained.
    const bool handshakeEnded = options_.target.tls && code == MOSQ_ERR_KEEPALIVE;
    if (upInTry_) {
        end = MqttTryEnd::Lost;
    } else if (!refusal_.empty()) {
        end = MqttTryEnd::Refused;
        reason = refusal_;
    } else if (code == MOSQ_ERR_TLS || logged.rfind("OpenSSL", 0) == 0 || handshakeEnded) {
        end = MqttTryEnd::TlsFailed;
        reason = logged.empty() ? "the handshake did not finish" : ReasonOf(logged);
    } else if (code == MOSQ_ERR_CONN_LOST || code == MOSQ_ERR_PROTOCOL || code == MOSQ_ERR_MALFORMED_PACKET) {
        end = MqttTryEnd::Closed;  // the broker took the connection, then closed it
    }
    std::lock_guard lock(linkMutex_);
    connected_ = false;
    Tell(link_.Ended(end, Clock::now()), reason);
}

void MqttPublisher::Tell(std::optional<MqttNotice> notice, const std::string& reason) {
    if (notice && onNotice_) onNotice_(*notice, MqttNoticeText(*notice, options_.target, reason));
}

}  // namespace corvane
