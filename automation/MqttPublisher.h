#pragma once

// Threads and locks
//
// - The receive pump runs the reading listener. It only thins the readings
//   to the interval, reads the connection flag and copies the reading into a
//   bounded queue under queueMutex_ (a leaf, held for the push); it never
//   calls libmosquitto and never waits for the broker. A reading that comes
//   while the broker is not connected, or finds the queue full, is dropped
//   and counted.
// - The publisher thread (one per publisher) connects (a name lookup waits
//   here, never on the pump; while no try reaches the broker it tries again
//   itself, every 1 s growing to 5 s), starts libmosquitto's network thread, then
//   takes the queue in batches and publishes them; about once a second it
//   reads MeterSession::State() and DroppedLines() and publishes the state
//   when it has changed; on every (re)connection it publishes "online" and
//   the state, and at a clean stop "offline".
// - libmosquitto's network thread (mosquitto_loop_start) writes and reads the
//   socket, keeps the connection alive and, while the broker is away, tries
//   again every 1 s growing to 5 s. It runs the connect and disconnect
//   callbacks, which set the connection flag and, under linkMutex_, tell the
//   owner's notice handler.
// - The owner's thread: the constructor, Start, Stop and the destructor. The
//   counts, Connected() and Topics() may be read from any thread.
//
// Lock order: libmosquitto's callback lock, then linkMutex_, then whatever
// the notice handler takes (it must return at once and must not call the
// publisher). queueMutex_ is taken alone, or by the pump under the
// session's listener lock.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "automation/MqttCredentials.h"
#include "automation/MqttLinkState.h"
#include "automation/MqttTarget.h"
#include "automation/MqttTopics.h"
#include "base/Result.h"
#include "session/MeterSession.h"
#include "session/TakenReading.h"

struct mosquitto;

namespace corvane {

struct MqttPublisherOptions {
    MqttTarget target;
    MqttCredentials credentials;
    double intervalSeconds = 0;        // at most one reading per this many seconds of the meter's time; 0: every one
    std::size_t queueCapacity = 4096;  // readings waiting for the publisher thread (6 s of the fastest meter)
};

// Publishes a session's readings to an MQTT broker, under
// PREFIX/<serial>/: each reading to "reading" (QoS 0, as ReadingJson), the
// device state retained to "status" (one line of DeviceStateObject) when it
// changes, and "online" retained to "online" on every connection, with the
// last will "offline" retained there for a program that dies. The broker may
// be away at the start or go away at any time: readings are then dropped
// and counted, the owner is told once when it is lost and once when it is
// back, and libmosquitto keeps trying in the background.
class MqttPublisher {
public:
    // Called with each notice and its sentence, on libmosquitto's network
    // thread or the publisher thread, one at a time. Must return at once.
    using NoticeHandler = std::function<void(MqttNotice notice, const std::string& text)>;

    MqttPublisher(MeterSession& session, MqttPublisherOptions options, NoticeHandler onNotice);
    // Stops as Stop() does.
    ~MqttPublisher();
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Takes the topics from the meter's serial number as the session knows
    // it now (start once the meter is identified), sets the will and the
    // log-in, listens to the readings and starts the publisher thread, which
    // connects. Fails when libmosquitto cannot make a client (OsError), or
    // when started before (CallerMistake); a broker that does not answer is
    // no failure here, but a notice.
    Status Start();
    // A clean stop: no more readings are taken, those queued are published,
    // then "offline" (retained) and a disconnect. Waits for libmosquitto's
    // network thread at most 2 s; one that does not end by then (a broker
    // that took the connection and went silent) is left to end by itself.
    // Harmless when not started or already stopped.
    void Stop();

    const MqttTopics& Topics() const { return topics_; }
    bool Connected() const { return connected_.load(); }
    // Readings handed to libmosquitto for the broker.
    long Published() const { return published_.load(); }
    // Readings not published: the broker was not connected, the queue was
    // full, or libmosquitto refused them. Readings the interval skips are not
    // counted.
    long Dropped() const { return dropped_.load(); }

private:
    static void OnConnect(mosquitto* client, void* self, int code);
    static void OnDisconnect(mosquitto* client, void* self, int code);

    // On the pump.
    void Take(const TakenReading& reading);
    bool DueByInterval(const TakenReading& reading);
    // On the publisher thread.
    void Run();
    // Connects and starts libmosquitto's network thread; false when stopped first.
    bool Connect();
    void Announce();
    void PublishReading(const TakenReading& reading);
    void PublishStatus(bool evenIfUnchanged);
    bool Publish(const std::string& topic, const std::string& payload, int qos, bool retain);
    // On the network thread, or the publisher thread before that runs.
    void LinkUp();
    void LinkRefused(const std::string& reason);
    void LinkDown(const std::string& reason);
    void Tell(std::optional<MqttNotice> notice, const std::string& reason);

    MeterSession& session_;
    const MqttPublisherOptions options_;
    const NoticeHandler onNotice_;
    MqttTopics topics_;              // set by Start, before any other thread runs
    mosquitto* client_ = nullptr;    // the owner's; thread-safe inside libmosquitto
    bool loopStarted_ = false;       //!< Publisher thread until it ends, then the owner's.
    int listenerId_ = 0;             //!< Owner's thread only.
    bool started_ = false;           //!< Owner's thread only.
    bool stopped_ = false;           //!< Owner's thread only.
    std::optional<double> lastDue_;  //!< Pump only: the time of the last reading the interval let through.
    std::string lastStatus_;         //!< Publisher thread only: the state as last published.
    std::thread thread_;

    std::mutex queueMutex_;  //!< Protects queue_, stopRequested_ and connections_.
    std::condition_variable wake_;
    std::vector<TakenReading> queue_;
    bool stopRequested_ = false;
    unsigned connections_ = 0;  // connections made so far: a new one is announced

    std::mutex linkMutex_;  //!< Protects link_; held while the notice handler runs.
    MqttLinkState link_;

    std::atomic<bool> connected_{false};
    std::atomic<long> published_{0};
    std::atomic<long> dropped_{0};
};

}  // namespace corvane
