/*
 * Turns alarm news from meter sessions into lines on standard error and --on-alarm program runs,
 * without the sessions' threads waiting on either. Arm gives a session the limits and adds a
 * listener that captures only the shared Inbox and the meter's index, and pushes into a bounded
 * deque under the Inbox's mutex. Tend, on the main thread, takes the whole deque and the dropped
 * count at once, turns each entry into lines through Told, and writes them all in one stream
 * write. Finish removes the armed meters' listeners before a last Tend, then gives the program its
 * final wait.
 */
#include "apps/corvane-cli/CommandAlarms.h"

#include <ctime>
#include <deque>
#include <iostream>
#include <mutex>
#include <utility>

#include "apps/corvane-cli/CliCommands.h"
#include "apps/corvane-cli/ProgressLine.h"
#include "apps/corvane-cli/TerminalText.h"
#include "measure/AlarmText.h"

namespace corvane::cli {

struct CommandAlarms::Inbox {
    struct Entry {
        std::size_t meter;
        AlarmNews news;
    };

    std::mutex mutex;  //!< Protects entries and dropped; a leaf.
    std::deque<Entry> entries;
    long dropped = 0;

    // A full inbox counts the news in dropped instead of queuing it, so a listener never waits on
    // the main thread; Tend reports the count later.
    void Push(std::size_t meter, const AlarmNews& news) {
        std::lock_guard lock(mutex);
        if (entries.size() >= kInboxCapacity) {
            ++dropped;
            return;
        }
        entries.push_back({meter, news});
    }

    // Empties the entries and zeroes the count under one lock, so the drops reported always belong
    // to the batch taken with them.
    std::deque<Entry> Take(long& droppedSince) {
        std::lock_guard lock(mutex);
        droppedSince = std::exchange(dropped, 0);
        return std::exchange(entries, {});
    }
};

namespace {

// "Alarm at 10:31:02: reading 13.12 mW above 12.90 mW.", "Alarm of meter
// 204711 cleared at 10:31:05: reading 12.61 mW back below 12.90 mW."
std::string AlarmLine(const std::string& meterName, const AlarmNews& news) {
    // The meter's name is added only when it is not empty, that is, when several meters are
    // recorded; a Cleared change adds " cleared", and any other change reads as the alarm itself.
    std::string line = "Alarm";
    if (!meterName.empty()) line += " of meter " + ForTerminal(meterName);
    if (news.event.change == AlarmChange::Cleared) line += " cleared";
    return line + " at " + LocalClockTime(std::chrono::system_clock::to_time_t(news.at)) + ": " +
           ForTerminal(AlarmWhat(news.event, news.unit)) + ".";
}

}  // namespace

CommandAlarms::CommandAlarms(const AlarmSetup& setup)
    : limits_(setup.limits), exitOnAlarm_(setup.exitOnAlarm), inbox_(std::make_shared<Inbox>()) {
    if (!setup.program.empty()) program_ = std::make_unique<AlarmProgram>(setup.program);
}

// The listeners hold the inbox, not this: a session that outlives the
// command's alarms pushes into an inbox nobody reads.
CommandAlarms::~CommandAlarms() = default;

Status CommandAlarms::Arm(MeterSession& session, const std::string& name, const std::string& port) {
    // Without limits, Arm succeeds without listening; Tend and Finish return early too.
    if (!limits_) return Success();
    // The index is the position the meter's entry is about to take in meters_; Told looks the
    // meter up by it.
    const std::size_t index = meters_.size();
    // A nonzero energyMode reads J, else W; a band in the other unit only warns, and arming goes
    // on.
    const std::string unit = session.State().energyMode != 0 ? "J" : "W";
    if (!limits_->band.unit.empty() && limits_->band.unit != unit) {
        std::cerr << "Warning: --limit is in " << limits_->band.unit << ", but the meter on "
                  << MessageForTerminal(port) << " reads " << unit << ": the band judges no reading while it does."
                  << std::endl;
    }
    // Captures inbox_ by value rather than this, so the listener stays usable even if this object
    // is destroyed first.
    const int listener =
        session.AddAlarmListener([inbox = inbox_, index](const AlarmNews& news) { inbox->Push(index, news); });
    meters_.push_back({name, {session.State().serialNumber, port}, &session, listener});
    // On failure both the listener and the entry are undone, so meters_ stays in step with the
    // listeners added.
    if (Status set = session.SetAlarmLimits(limits_); !set.ok()) {
        session.RemoveAlarmListener(listener);
        meters_.pop_back();
        return set;
    }
    return Success();
}

std::vector<std::string> CommandAlarms::Told(std::size_t meter, const AlarmNews& news) {
    std::vector<std::string> said{AlarmLine(meters_[meter].name, news)};
    // Only a Crossing ends the command, never a Cleared; once set, endNow_ stays true.
    if (exitOnAlarm_ && news.event.change == AlarmChange::Crossing) endNow_ = true;
    if (program_) {
        // The program gets the news together with the serial number and port stored for that meter
        // in Arm.
        for (std::string& line : program_->Run(AlarmEnvironment(news, meters_[meter].facts))) {
            said.push_back(MessageForTerminal(line));
        }
    }
    return said;
}

void CommandAlarms::Tend(ProgressLine& line) {
    if (!limits_) return;
    long dropped = 0;
    std::vector<std::string> said;
    for (const Inbox::Entry& entry : inbox_->Take(dropped)) {
        for (std::string& text : Told(entry.meter, entry.news)) said.push_back(std::move(text));
    }
    // For example, 3 drops with a program read "3 alarms came too fast to be told here or to
    // PATH."
    if (dropped > 0) {
        said.push_back(std::to_string(dropped) + " alarms came too fast to be told here" +
                       (program_ ? " or to " + program_->Path() : std::string()) + ".");
    }
    // The program's own lines, such as reaped runs, are printed even when no news came.
    if (program_) {
        for (std::string& text : program_->Tend()) said.push_back(MessageForTerminal(text));
    }
    if (said.empty()) return;
    // Ends the in-place progress line first, so the alarm lines do not overwrite it.
    line.Finish();
    std::string text;
    for (const std::string& one : said) text += one + "\n";
    std::cerr << text << std::flush;  // one write, kept together with the other threads' lines
}

void CommandAlarms::Finish(ProgressLine& line) {
    if (!limits_) return;
    // The listeners are removed first, so the Tend after it drains the news pushed up to their
    // removal.
    for (const Meter& meter : meters_) meter.session->RemoveAlarmListener(meter.listener);
    Tend(line);
    if (!program_) return;
    const std::vector<std::string> said = program_->Finish(kAlarmProgramPatience);
    if (said.empty()) return;
    line.Finish();
    std::string text;
    for (const std::string& one : said) text += MessageForTerminal(one) + "\n";
    std::cerr << text << std::flush;
}

}  // namespace corvane::cli
