/*
 * Tests LineSplitter, which takes delimited tokens off the front of a text, and ReceiveBuffer,
 * which gathers the bytes read from the meter into lines for it. TakeToken moves the text past the
 * delimiter and can trim spaces from both pieces. The buffer drops NULs that come before a line,
 * keeps those inside one, and bounds a line that never ends.
 */
#include "protocol/LineSplitter.h"

#include <string>

#include <gtest/gtest.h>

#include "protocol/ReceiveBuffer.h"

namespace corvane {
namespace {

using namespace std::string_literals;

TEST(LineSplitter, TakeTokenTrimsAsAsked) {
    struct Case {
        std::string text;
        bool trim;
        std::string token;
        std::string rest;
    } cases[] = {
        {"  12.5  \r\n  13", true, "12.5", "13"},
        {"  12.5  \r\n  13", false, "  12.5", "  13"},
        {"Name\t\t537", true, "Name", "537"},  // trimming skips an empty field
        {"\r\nrest", true, "", "rest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LineSplitter splitter(c.text);
        // Only the tab case sets a delimiter; the other cases use the default one, which these
        // cases show splits at "\r\n".
        if (c.text.find('\t') != std::string::npos) splitter.SetDelimiter("\t");
        // The starting value "old" shows that TakeToken overwrites the token even when the result
        // is empty.
        std::string token = "old";
        splitter.TakeToken(token, c.trim);
        EXPECT_EQ(token, c.token);
        EXPECT_EQ(splitter.Text(), c.rest);
    }
}

TEST(LineSplitter, NoDelimiterChangesNothing) {
    LineSplitter splitter("13");
    std::string token = "kept";
    // With no delimiter in the text, TakeToken returns 0 and leaves both the token and the text
    // untouched.
    EXPECT_EQ(splitter.TakeToken(token, true), 0u);
    EXPECT_EQ(token, "kept");
    EXPECT_EQ(splitter.PeekToken(token), 0u);
    EXPECT_FALSE(splitter.HasToken());
    EXPECT_EQ(splitter.Text(), "13");
}

// A NUL before a line is noise; one inside it must not join the characters
// around it ("0.0", NUL, "11" is no 0.011), so it stays for the link to see.
TEST(ReceiveBuffer, DropsNulsBeforeALineAndKeepsThoseInside) {
    struct Case {
        std::string read;
        std::string text;
    } cases[] = {
        {"A\0B\0C"s, "A\0B\0C"s},
        {"0.0\0"
         "11\r\n0.0\0"
         "12\r\n"s,
         "0.0\0"
         "11\r\n0.0\0"
         "12\r\n"s},
        {"\0\0 \0"
         "7"s,
         "7"},
        {"12\r\n\0 \0"
         "13\0\r\n"s,
         "12\r\n 13\0\r\n"s},
    };
    for (const Case& c : cases) {
        ReceiveBuffer buffer;
        buffer.AppendRead(c.read.data(), c.read.size());
        // In the last case both NULs between "12\r\n" and "13" are dropped even though a space
        // sits between them, while the NUL after "13" stays. "A\0B\0C" stays whole because "A" has
        // already started the line.
        EXPECT_EQ(buffer.Lines().Text(), c.text);
    }
}

TEST(ReceiveBuffer, DropsTheOldestBytesOfALineThatNeverEnds) {
    ReceiveBuffer buffer(16);
    const std::string chunk(10, 'x');
    buffer.AppendRead(chunk.data(), chunk.size());
    EXPECT_EQ(buffer.EnforceLimit(), 0u);
    buffer.AppendRead("yyyyyyyyyy", 10);
    // With a limit of 16, the 20 buffered bytes lose their 4 oldest, leaving six x's and ten y's.
    // The return value is the number of bytes dropped.
    EXPECT_EQ(buffer.EnforceLimit(), 4u);
    EXPECT_EQ(buffer.Lines().Text(), "xxxxxxyyyyyyyyyy");
}

}  // namespace
}  // namespace corvane
