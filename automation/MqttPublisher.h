#pragma once

// Threads and locks
//
// - The receive pump runs the reading listener. It only thins the readings
//   to the interval, reads the connection flag and copies the reading into a
//   bounded queue under queueMutex_ (a leaf, held for the push); it never
//   calls libmosquitto and never waits for the broker. A reading that comes
//   while the broker is not connected, or finds the queue full, is dropped
//   and counted.
// - The alarm listener runs on the pump or the session's worker, wherever an
//   alarm is told: it only copies the news into its own bounded queue under
//   queueMutex_ (the alarms wait there while the broker is away), never
//   calling libmosquitto.
// - The publisher thread (one per publisher) takes the queue in batches and
//   hands them to libmosquitto; about once a second it reads
//   MeterSession::State() and DroppedLines() and publishes the state when it
//   has changed; on every (re)connection it publishes "online" and the
//   state, then the alarms that waited; at a clean stop "offline"; then it
//   tells the network thread to end and disconnects.
// - The network thread (one per publisher, the publisher's own, in place of
//   mosquitto_loop_start) makes each try: it connects (a name lookup waits
//   here, never on the pump), runs mosquitto_loop, which writes and reads the
//   socket and keeps the connection alive, and when a try ends it tells the
//   news (MqttLinkState) with the reason and tries again after retryFirst,
//   growing to retryMost. libmosquitto's callbacks run on it: they set the
//   connection flag and note a refusal and the library's error lines.
// - The owner's thread: the constructor, Start, Stop and the destructor. The
//   counts, Connected(), EverConnected() and Topics() may be read from any
//   thread.
//
// Lock order: libmosquitto's callback lock, then linkMutex_, then whatever
// the notice handler takes (it must return at once and must not call the
// publisher). queueMutex_, networkMutex_ and reasonMutex_ are leaves;
// queueMutex_ is taken by the pump under the session's listener lock, by
// the alarm listener under the session's alarm listeners' lock, and by the
// network thread under linkMutex_.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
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
#include "automation/MqttTrust.h"
#include "base/Result.h"
#include "session/AlarmNews.h"
#include "session/MeterSession.h"
#include "session/TakenReading.h"

struct mosquitto;

namespace corvane {

struct MqttPublisherOptions {
    MqttTarget target;
    MqttCredentials credentials;
    std::string caFile;                // with TLS: the CA certificates to trust (empty: the system's; see MqttTrustFor)
    double intervalSeconds = 0;        // at most one reading per this many seconds of the meter's time; 0: every one
    std::size_t queueCapacity = 4096;  // readings waiting for the publisher thread (6 s of the fastest meter)
    std::size_t alarmQueueCapacity = 256;        // alarms waiting for the broker; beyond, the oldest go
    std::chrono::milliseconds retryFirst{1000};  // the wait after a failed try, growing by itself
    std::chrono::milliseconds retryMost{5000};   // up to this
};

// Publishes a session's readings to an MQTT broker, under
// PREFIX/<serial>/: each reading to "reading" (QoS 0, as ReadingJson), the
// device state retained to "status" (one line of DeviceStateObject) when it
// changes, "online" retained to "online" on every connection, with the
// last will "offline" retained there for a program that dies, and each alarm
// and its end retained to "alarm" (QoS 1, as AlarmJson), once. The broker may
// be away at the start or go away at any time: readings are then dropped
// and counted, alarms wait (the newest alarmQueueCapacity, in order) and go
// out once it is back, after "online" and the state, so that the last of
// them is what the broker retains. The owner is told once when the broker is
// lost and once when it is back, and the publisher keeps trying in the
// background. A broker that refuses the log-in, fails the TLS check, or keeps
// closing the connection at once is told plainly, once, with the library's
// reason.
class MqttPublisher {
public:
    // Called with each notice and its sentence, on the network thread, one
    // at a time. Must return at once.
    using NoticeHandler = std::function<void(MqttNotice notice, const std::string& text)>;

    MqttPublisher(MeterSession& session, MqttPublisherOptions options, NoticeHandler onNotice);
    // Stops as Stop() does.
    ~MqttPublisher();
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Takes the topics from the meter's serial number as the session knows
    // it now (start once the meter is identified), sets the will, the log-in
    // and with mqtts:// TLS (the broker's certificate and host name checked,
    // against the CA certificates of MqttTrustFor), listens to the readings
    // and starts the publisher and network threads. Fails when libmosquitto
    // cannot make a client (OsError), when the CA certificates cannot be had
    // (as MqttTrustFor) or libmosquitto refuses a setting, or when started
    // before (CallerMistake); a broker that does not answer is no failure
    // here, but a notice.
    Status Start();
    // A clean stop: no more readings are taken, those queued are published,
    // then "offline" (retained) and a disconnect. The network thread gives
    // the disconnect at most 2 s to go out (a broker that took the connection
    // and went silent); only a name lookup under way holds it longer.
    // Harmless when not started or already stopped.
    void Stop();

    const MqttTopics& Topics() const { return topics_; }
    bool Connected() const { return connected_.load(); }
    // The broker accepted a connection at some time.
    bool EverConnected() const { return everConnected_.load(); }
    // Readings handed to libmosquitto for the broker.
    long Published() const { return published_.load(); }
    // Readings not published: the broker was not connected, the queue was
    // full, or libmosquitto refused them. Readings the interval skips are not
    // counted.
    long Dropped() const { return dropped_.load(); }
    // Alarms (and their ends) handed to libmosquitto for the broker.
    long AlarmsPublished() const { return alarmsPublished_.load(); }
    // Alarms not published: pushed out of a full queue while the broker was
    // away, still waiting for it at the stop, or refused by libmosquitto.
    long AlarmsDropped() const { return alarmsDropped_.load(); }

private:
    static void OnConnect(mosquitto* client, void* self, int code);
    static void OnDisconnect(mosquitto* client, void* self, int code);
    static void OnLog(mosquitto* client, void* self, int level, const char* text);

    // On the pump.
    void Take(const TakenReading& reading);
    bool DueByInterval(const TakenReading& reading);
    // On the pump or the session's worker.
    void TakeAlarm(const AlarmNews& news);
    // On the owner's thread, in Start.
    Status Configure(const MqttTrust& trust);
    // On the publisher thread.
    void Run();
    void Announce();
    void PublishReading(const TakenReading& reading);
    void PublishStatus(bool evenIfUnchanged);
    void PublishAlarms(unsigned announced);
    bool Publish(const std::string& topic, const std::string& payload, int qos, bool retain);
    // On the network thread.
    void Network();
    // One try: connect, then run the connection until it ends; the library's
    // code, and errno as the library left it.
    int Try(int& error);
    bool NetworkStopped();
    // Waits `delay`; true when told to stop first.
    bool WaitOrStop(std::chrono::milliseconds delay);
    void StopNetwork();
    void LinkUp();
    void LinkTick();
    void LinkEnded(int code, int error);
    void Tell(std::optional<MqttNotice> notice, const std::string& reason);

    MeterSession& session_;
    const MqttPublisherOptions options_;
    const NoticeHandler onNotice_;
    MqttTopics topics_;              // set by Start, before any other thread runs
    mosquitto* client_ = nullptr;    // the owner's; thread-safe inside libmosquitto
    int listenerId_ = 0;             //!< Owner's thread only.
    int alarmListenerId_ = 0;        //!< Owner's thread only.
    bool started_ = false;           //!< Owner's thread only.
    bool stopped_ = false;           //!< Owner's thread only.
    std::optional<double> lastDue_;  //!< Pump only: the time of the last reading the interval let through.
    std::string lastStatus_;         //!< Publisher thread only: the state as last published.
    bool upInTry_ = false;           //!< Network thread only: this try's connection was accepted...
    std::chrono::steady_clock::time_point upSince_;  //!< ...at this time (network thread only).
    std::string refusal_;                            //!< Network thread only: the broker's refusal of this try.
    std::thread thread_;
    std::thread network_;

    std::mutex networkMutex_;  //!< Protects networkStop_.
    std::condition_variable networkWake_;
    bool networkStop_ = false;

    std::mutex reasonMutex_;    //!< Protects libraryError_.
    std::string libraryError_;  // the library's last error line of this try (an OpenSSL error)

    // Protects queue_, alarms_, stopRequested_ and connections_; connected_ is raised under it.
    std::mutex queueMutex_;
    std::condition_variable wake_;
    std::vector<TakenReading> queue_;
    std::deque<AlarmNews> alarms_;  // told and not yet handed to libmosquitto
    bool stopRequested_ = false;
    unsigned connections_ = 0;  // connections made so far: a new one is announced

    std::mutex linkMutex_;  //!< Protects link_; held while the notice handler runs.
    MqttLinkState link_;

    std::atomic<bool> connected_{false};
    std::atomic<bool> everConnected_{false};
    std::atomic<long> published_{0};
    std::atomic<long> dropped_{0};
    std::atomic<long> alarmsPublished_{0};
    std::atomic<long> alarmsDropped_{0};
};

}  // namespace corvane
