#include "automation/MqttPublisher.h"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>

#include "automation/DeviceStateJson.h"
#include "automation/MqttLibrary.h"
#include "base/Windows1252Text.h"

namespace corvane {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kKeepAliveSeconds = 10;  // a broker that goes silent is noticed within 15 s
constexpr unsigned kReconnectDelayFirst = 1;
constexpr unsigned kReconnectDelayMost = 5;
constexpr int kReadingQos = 0;
constexpr int kStateQos = 1;  // "online", "offline", the will and the state
constexpr std::chrono::milliseconds kStatusCheck{1000};
constexpr std::chrono::milliseconds kNetworkThreadWait{2000};
constexpr double kTimeSlack = 1e-9;  // the meter's times are whole milliseconds

// Ends libmosquitto's network thread and frees the client, waiting at most
// kNetworkThreadWait; a thread that takes longer is left to finish the job
// by itself. The callbacks are cleared first, so nothing calls back.
void ReleaseClient(mosquitto* client, bool loopStarted) {
    mosquitto_connect_callback_set(client, nullptr);
    mosquitto_disconnect_callback_set(client, nullptr);
    auto released = std::make_shared<std::promise<void>>();
    std::future<void> done = released->get_future();
    std::thread([client, loopStarted, released] {
        if (loopStarted) mosquitto_loop_stop(client, false);
        mosquitto_destroy(client);
        released->set_value();
    }).detach();
    done.wait_for(kNetworkThreadWait);
}

}  // namespace

MqttPublisher::MqttPublisher(MeterSession& session, MqttPublisherOptions options, NoticeHandler onNotice)
    : session_(session), options_(std::move(options)), onNotice_(std::move(onNotice)) {}

MqttPublisher::~MqttPublisher() { Stop(); }

Status MqttPublisher::Start() {
    if (started_) return Fail(Failure::CallerMistake, "The MQTT publisher was started before.");
    UseMosquittoLibrary();
    topics_ = MqttTopicsFor(options_.target.prefix, ToUtf8FromWindows1252(session_.State().serialNumber));
    // No client id: the library makes a random one, so two programs never push each other off the broker.
    client_ = mosquitto_new(nullptr, true, this);
    if (client_ == nullptr) return Fail(Failure::OsError, "libmosquitto could not make an MQTT client.");
    const std::string offline = "offline";
    int code = mosquitto_will_set(client_, topics_.online.c_str(), static_cast<int>(offline.size()), offline.data(),
                                  kStateQos, true);
    if (code == MOSQ_ERR_SUCCESS && !options_.credentials.user.empty()) {
        code = mosquitto_username_pw_set(client_, options_.credentials.user.c_str(),
                                         options_.credentials.password.c_str());
    }
    if (code == MOSQ_ERR_SUCCESS) {
        code = mosquitto_reconnect_delay_set(client_, kReconnectDelayFirst, kReconnectDelayMost, false);
    }
    if (code != MOSQ_ERR_SUCCESS) {
        mosquitto_destroy(client_);
        client_ = nullptr;
        return Fail(Failure::CallerMistake,
                    std::string("libmosquitto refused the MQTT settings: ") + mosquitto_strerror(code) + ".");
    }
    mosquitto_connect_callback_set(client_, OnConnect);
    mosquitto_disconnect_callback_set(client_, OnDisconnect);
    queue_.reserve(options_.queueCapacity);
    started_ = true;
    listenerId_ = session_.AddReadingListener([this](const TakenReading& reading) { Take(reading); });
    thread_ = std::thread([this] { Run(); });
    return Success();
}

void MqttPublisher::Stop() {
    if (!started_ || stopped_) return;
    stopped_ = true;
    session_.RemoveReadingListener(listenerId_);
    {
        std::lock_guard lock(queueMutex_);
        stopRequested_ = true;
    }
    wake_.notify_one();
    thread_.join();  // it has published what was queued, "offline", and disconnected
    ReleaseClient(client_, loopStarted_);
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
    if (!Connect()) {
        mosquitto_disconnect(client_);
        return;
    }
    std::vector<TakenReading> batch;
    batch.reserve(options_.queueCapacity);
    unsigned announced = 0;
    Clock::time_point nextStatusCheck = Clock::now() + kStatusCheck;
    for (;;) {
        unsigned connections = 0;
        bool stopping = false;
        {
            std::unique_lock lock(queueMutex_);
            wake_.wait_until(lock, nextStatusCheck,
                             [&] { return stopRequested_ || !queue_.empty() || connections_ != announced; });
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
        if (Clock::now() >= nextStatusCheck) {
            PublishStatus(false);
            nextStatusCheck = Clock::now() + kStatusCheck;
        }
        if (stopping) break;
    }
    if (connected_.load()) Publish(topics_.online, "offline", kStateQos, true);
    mosquitto_disconnect(client_);  // also ends the tries while the broker is away
}

bool MqttPublisher::Connect() {
    const MqttTarget& target = options_.target;
    // Until the first try reaches the broker, the tries are the publisher's own: libmosquitto's
    // network thread goes on trying only after a connection was under way.
    unsigned delay = kReconnectDelayFirst;
    for (;;) {
        const int code = mosquitto_connect_async(client_, target.host.c_str(), target.port, kKeepAliveSeconds);
        if (code == MOSQ_ERR_SUCCESS) break;
        LinkDown(code == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(code));
        std::unique_lock lock(queueMutex_);
        if (wake_.wait_for(lock, std::chrono::seconds(delay), [this] { return stopRequested_; })) return false;
        delay = std::min(delay + 1, kReconnectDelayMost);
    }
    const int loop = mosquitto_loop_start(client_);
    if (loop != MOSQ_ERR_SUCCESS) {
        std::lock_guard lock(linkMutex_);
        if (onNotice_) {
            onNotice_(MqttNotice::Unreachable, std::string("libmosquitto could not start its network thread (") +
                                                   mosquitto_strerror(loop) + "); readings are not published.");
        }
        return false;
    }
    loopStarted_ = true;
    return true;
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

bool MqttPublisher::Publish(const std::string& topic, const std::string& payload, int qos, bool retain) {
    return mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), qos,
                             retain) == MOSQ_ERR_SUCCESS;
}

// ---- the connection's news ---------------------------------------------------------

void MqttPublisher::OnConnect(mosquitto*, void* self, int code) {
    auto& publisher = *static_cast<MqttPublisher*>(self);
    if (code == 0) {
        publisher.LinkUp();
    } else {
        publisher.LinkRefused(mosquitto_connack_string(code));
    }
}

void MqttPublisher::OnDisconnect(mosquitto*, void* self, int code) {
    auto& publisher = *static_cast<MqttPublisher*>(self);
    if (code == 0) {  // the publisher's own disconnect at its stop: no news
        publisher.connected_ = false;
        return;
    }
    publisher.LinkDown(mosquitto_strerror(code));
}

void MqttPublisher::LinkUp() {
    std::lock_guard lock(linkMutex_);
    const std::optional<MqttNotice> notice = link_.Up();
    connected_ = true;
    {
        std::lock_guard queueLock(queueMutex_);
        ++connections_;
    }
    wake_.notify_one();
    Tell(notice, "");
}

void MqttPublisher::LinkRefused(const std::string& reason) {
    std::lock_guard lock(linkMutex_);
    connected_ = false;
    Tell(link_.Refused(), reason);
}

void MqttPublisher::LinkDown(const std::string& reason) {
    std::lock_guard lock(linkMutex_);
    connected_ = false;
    Tell(link_.Down(), reason);
}

void MqttPublisher::Tell(std::optional<MqttNotice> notice, const std::string& reason) {
    if (notice && onNotice_) onNotice_(*notice, MqttNoticeText(*notice, options_.target, reason));
}

}  // namespace corvane
