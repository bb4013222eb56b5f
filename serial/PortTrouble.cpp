/*
 * Turns a port failure into the leading sentence of a user message and joins that sentence to the
 * Error's own text. PortTroubleSentence words DeviceGone and TimedOut the same for both tasks.
 * Other failures while opening go to OpenSentence, which words NotFound, Busy and the errno of an
 * OsError, and any other failure during an exchange says only that the meter cannot be reached.
 */
#include "serial/PortTrouble.h"

#include <cerrno>

namespace corvane {
namespace {

std::string CannotOpen(const std::string& path, const std::string& why) {
    return "The meter on " + path + " cannot be opened: " + why;
}

std::string OpenSentence(const std::string& path, const Error& error) {
    if (error.kind == Failure::NotFound) return CannotOpen(path, "there is no such device. Is it plugged in?");
    if (error.kind == Failure::Busy) {
        return CannotOpen(path, "another program is using it. Close that program, then try again.");
    }
    // osCode carries errno only for an OsError, so other kinds get the bare sentence.
    if (error.kind != Failure::OsError) return "The meter on " + path + " cannot be opened.";
    switch (error.osCode) {
        // What the user may do about it (PortAccessHint) follows in the detail.
        case EACCES:
        case EPERM: return CannotOpen(path, "you have no permission to use it.");
        // EBUSY is worded the same as the Busy kind.
        case EBUSY: return CannotOpen(path, "another program is using it. Close that program, then try again.");
        case ENOTTY: return CannotOpen(path, "it is not a serial port. Is this the meter's port?");
        default: return "The meter on " + path + " cannot be opened.";
    }
}

}  // namespace

std::string PortTroubleSentence(PortTask task, const std::string& path, const Error& error) {
    switch (error.kind) {
        case Failure::DeviceGone:
            return "The connection to the meter was lost: the meter on " + path +
                   " was unplugged or stopped answering. Is it plugged in and switched on?";
        case Failure::TimedOut:
            return "No meter answered on " + path + " in time. Is it switched on, and is this its port?";
        default: break;
    }
    // The only other task is Exchange, which gets no errno-specific wording.
    if (task == PortTask::Open) return OpenSentence(path, error);
    return "The meter on " + path + " cannot be reached.";
}

std::string PortTroubleMessage(PortTask task, const std::string& path, const Error& error) {
    return PortTroubleSentence(task, path, error) + "\n\n" + error.text;
}

}  // namespace corvane
