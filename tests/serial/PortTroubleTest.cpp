/*
 * Tests the plain sentences shown when a meter's port fails. PortTroubleSentence picks the wording
 * from the task, the Failure kind and, for OsError, the OS code: EACCES and EPERM read alike,
 * EBUSY reads like Busy, and TimedOut reads alike for both tasks. A code without its own wording,
 * such as EMFILE or EINVAL, ends the sentence at what failed, and that wording differs by task.
 * PortTroubleMessage adds the system's text after the sentence.
 */
#include "serial/PortTrouble.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "serial/SerialPort.h"

namespace corvane {
namespace {

TEST(PortTrouble, EachFailureLeadsWithWhatFailedAndWhatToTry) {
    const std::string path = "/dev/ttyUSB0";
    struct Case {
        PortTask task;
        Failure kind;
        int osCode;
        std::string sentence;
    } cases[] = {
        {PortTask::Open, Failure::NotFound, 0,
         "The meter on /dev/ttyUSB0 cannot be opened: there is no such device. Is it plugged in?"},
        {PortTask::Open, Failure::OsError, EACCES,
         "The meter on /dev/ttyUSB0 cannot be opened: you have no permission to use it."},
        {PortTask::Open, Failure::OsError, EPERM,
         "The meter on /dev/ttyUSB0 cannot be opened: you have no permission to use it."},
        {PortTask::Open, Failure::OsError, EBUSY,
         "The meter on /dev/ttyUSB0 cannot be opened: another program is using it. Close that program, then try "
         "again."},
        {PortTask::Open, Failure::Busy, 0,
         "The meter on /dev/ttyUSB0 cannot be opened: another program is using it. Close that program, then try "
         "again."},
        {PortTask::Open, Failure::OsError, ENOTTY,
         "The meter on /dev/ttyUSB0 cannot be opened: it is not a serial port. Is this the meter's port?"},
        {PortTask::Open, Failure::OsError, EMFILE, "The meter on /dev/ttyUSB0 cannot be opened."},
        {PortTask::Exchange, Failure::DeviceGone, 0,
         "The connection to the meter was lost: the meter on /dev/ttyUSB0 was unplugged or stopped answering. Is "
         "it plugged in and switched on?"},
        {PortTask::Exchange, Failure::TimedOut, 0,
         "No meter answered on /dev/ttyUSB0 in time. Is it switched on, and is this its port?"},
        {PortTask::Open, Failure::TimedOut, 0,
         "No meter answered on /dev/ttyUSB0 in time. Is it switched on, and is this its port?"},
        {PortTask::Exchange, Failure::OsError, EINVAL, "The meter on /dev/ttyUSB0 cannot be reached."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        // The failure's own text "detail" never shows up in the sentence.
        EXPECT_EQ(PortTroubleSentence(c.task, path, Fail(c.kind, "detail", c.osCode)), c.sentence);
    }
}

// The system's own text of a real failure follows the sentence whole.
TEST(PortTrouble, TheSystemsDetailFollowsTheSentenceAsItStands) {
    const std::string path = "/dev/corvane-no-such-port";
    SerialPort port;
    // A path that does not exist makes Open fail with NotFound.
    const Status opened = port.Open(path);
    ASSERT_FALSE(opened.ok());
    const std::string message = PortTroubleMessage(PortTask::Open, path, opened.error());
    // The sentence, a blank line, and then the port's error text unchanged.
    EXPECT_EQ(message, "The meter on " + path + " cannot be opened: there is no such device. Is it plugged in?\n\n" +
                           opened.error().text);
    // The context that the port puts in its text survives into the message.
    EXPECT_NE(message.find(kOpenFailedContext), std::string::npos) << message;
}

}  // namespace
}  // namespace corvane
