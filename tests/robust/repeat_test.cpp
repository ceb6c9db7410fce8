// The show played several times in one process (--repeat): every show's log is the first one's,
// and after the first show the resident memory stays put. In the sanitizer build LeakSanitizer
// checks the program's exit instead (its quarantine keeps freed memory resident on purpose).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "program.h"

namespace {

TEST(Repeat, EveryShowLogsTheSameAndMemoryStaysPut) {
    const ProgramRun run = RunProgram({"--headless", "--fps", "5", "--log", "--repeat", "3", "--data", RU99_TEST_DATA_DIR});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> logs(1);
    std::vector<long> resident;
    size_t at = 0;
    while (at < run.out.size()) {
        const size_t end = run.out.find('\n', at);
        const std::string line = run.out.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
        at = end == std::string::npos ? run.out.size() : end + 1;
        long kilobytes = 0;
        // The banner ends in "\n\r": the line after it starts with the carriage return.
        const size_t mark = line.find("repeat: show ");
        if (mark != std::string::npos &&
            std::sscanf(line.c_str() + mark, "repeat: show %*d of %*d ended, resident %ld kB", &kilobytes) == 1) {
            resident.push_back(kilobytes);
            logs.emplace_back();
        } else {
            logs.back() += line;
        }
    }
    ASSERT_EQ(resident.size(), 3u) << run.out;
    logs.pop_back();  // after the last show's line
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_NE(logs[0].find(" RU99 demo by ZRQ"), std::string::npos);
    EXPECT_EQ(logs[1], logs[0]);
    EXPECT_EQ(logs[2], logs[0]);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LE(resident[2], resident[0] + resident[0] / 100) << resident[0] << " kB after the first show";
#endif
}

}  // namespace
