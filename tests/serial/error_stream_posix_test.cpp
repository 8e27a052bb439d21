// The library's lines on a standard error stream that cannot take them: a pipe nobody reads
// (full from the start, as a stalled log reader leaves it) and a pipe whose reader has gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <sstream>
#include <string>
#include <string_view>

#include "error_stream.h"
#include "visible_text.h"

namespace korvel::serial {
namespace {

using std::chrono::seconds;

// A pipe in place of this process's standard error stream until destroyed.
class PipeAsStderr {
public:
    PipeAsStderr() {
        std::array<int, 2> ends{};
        if (pipe2(ends.data(), O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2");
        }
        read_ = ends[0];
        write_ = ends[1];
        saved_ = dup(STDERR_FILENO);
        dup2(write_, STDERR_FILENO);
    }
    ~PipeAsStderr() {
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        close(write_);
        CloseReader();
    }
    PipeAsStderr(const PipeAsStderr&) = delete;
    PipeAsStderr& operator=(const PipeAsStderr&) = delete;

    // Fills the pipe until it takes nothing more.
    void Fill() {
        fcntl(write_, F_SETFL, O_NONBLOCK);
        const std::string block(4096, 'x');
        while (write(write_, block.data(), block.size()) > 0) {
        }
        fcntl(write_, F_SETFL, 0);
    }
    // Everything in the pipe now.
    std::string Drain() {
        fcntl(read_, F_SETFL, O_NONBLOCK);
        std::string all;
        std::array<char, 65536> chunk{};
        for (ssize_t got; (got = read(read_, chunk.data(), chunk.size())) > 0;) {
            all.append(chunk.data(), static_cast<std::size_t>(got));
        }
        return all;
    }
    void CloseReader() {
        if (read_ >= 0) {
            close(read_);
            read_ = -1;
        }
    }

private:
    int read_ = -1;
    int write_ = -1;
    int saved_ = -1;
};

std::string Numbered(int i) {
    return "line " + std::to_string(i) + "\n";
}

TEST(ErrorStream, APipeNobodyReadsNeverHoldsTheWriterAndDropsAreCounted) {
    PipeAsStderr pipe;
    pipe.Fill();
    ErrorStream stream(WriteStandardError);
    // With the pipe full, every write returns at once: the queue takes what it can hold and
    // drops the rest.
    constexpr int kLines = 1000;
    int dropped = 0;
    for (int i = 0; i < kLines; ++i) {
        dropped += stream.Write(Numbered(i)) ? 0 : 1;
    }
    // At most a full queue, and a full queue the thread holds while its first write waits.
    EXPECT_GE(dropped, kLines - 2 * static_cast<int>(ErrorStream::kCapacity));
    EXPECT_FALSE(stream.WaitUntilWritten(std::chrono::milliseconds(200)));

    // Once the pipe is read, the queue empties.
    std::string out;
    while (!stream.WaitUntilWritten(std::chrono::milliseconds(50))) {
        out += pipe.Drain();
    }
    out += pipe.Drain();
    ASSERT_TRUE(stream.Write("after\n"));
    ASSERT_TRUE(stream.WaitUntilWritten(seconds(10)));
    out += pipe.Drain();

    // The queued lines come out in order. Where lines were dropped, which depends on when
    // the writer thread took its first batch, a note in their place says how many.
    std::istringstream read(out.substr(out.find("line 0\n")));
    int next = 0;
    int told = 0;
    for (std::string line; std::getline(read, line) && line != "after";) {
        const std::string_view note = "librs232: ";
        if (line.starts_with(note)) {
            const int count = std::stoi(line.substr(note.size()));
            EXPECT_EQ(line, std::string(note) + std::to_string(count) + " lines dropped");
            EXPECT_GT(count, 0);
            told += count;
            next += count;
        } else {
            EXPECT_EQ(line, "line " + std::to_string(next));
            ++next;
        }
    }
    EXPECT_EQ(next, kLines);
    EXPECT_EQ(told, dropped);
    EXPECT_TRUE(out.ends_with("after\n"))
        << out.substr(out.size() - std::min<std::size_t>(out.size(), 80));
}

TEST(ErrorStream, APipeWhoseReaderHasGoneFailsTheWriteInsteadOfEndingTheProgram) {
    // SIGPIPE keeps its default action in this test program: a write raising it would end it.
    PipeAsStderr gone;
    gone.CloseReader();
    ErrorStream stream(WriteStandardError);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(stream.Write(Numbered(i)));
    }
    ASSERT_TRUE(stream.WaitUntilWritten(seconds(10)));
    const std::atomic<bool> go{false};
    EXPECT_FALSE(WriteStandardError("direct\n", go));

    PipeAsStderr fresh;
    ASSERT_TRUE(stream.Write("again\n"));
    ASSERT_TRUE(stream.WaitUntilWritten(seconds(10)));
    // The note could not be written either; it follows the next line.
    EXPECT_EQ(fresh.Drain(), "again\nlibrs232: 3 lines dropped\n");
}

TEST(VisibleText, ControlCharactersAndInvalidBytesBecomeEscapes) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"minicom", "minicom"},
        {"příliš žluťoučký", "příliš žluťoučký"},
        {"<h1>KORVEL</h1>", "<h1>KORVEL</h1>"},
        {"\x1b]0;title\x07\x1b[2J", "\\x1b]0;title\\x07\\x1b[2J"},
        {"a\nb\rc\td", "a\\x0ab\\x0dc\\x09d"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"del\x7f", "del\\x7f"},
        {"csi\xc2\x9b"
         "2J",
         "csi\\xc2\\x9b2J"},  // C1 control U+009B
        {"bad\xff\xfe", "bad\\xff\\xfe"},
        {"cut\xc5", "cut\\xc5"},                    // a character cut short
        {"long\xc0\xaf", "long\\xc0\\xaf"},         // an overlong '/'
        {"sur\xed\xa0\x80", "sur\\xed\\xa0\\x80"},  // a surrogate
        {"back\\x1b", "back\\x1b"},                 // a backslash stays: escaping twice is once
    };
    EXPECT_EQ(platform::VisibleLines("COM1 \xe2\x86\x92 /dev/x\x1b[2J\nCOM2 \xe2\x86\x92 (nic)"),
              "COM1 \xe2\x86\x92 /dev/x\\x1b[2J\nCOM2 \xe2\x86\x92 (nic)");
    for (const auto& c : cases) {
        EXPECT_EQ(platform::VisibleText(c.in), c.out) << c.in;
        EXPECT_EQ(platform::VisibleText(platform::VisibleText(c.in)), c.out) << c.in;
    }
}

}  // namespace
}  // namespace korvel::serial
