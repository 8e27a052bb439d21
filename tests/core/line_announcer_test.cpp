#include "line_announcer.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::core {
namespace {

using std::chrono::milliseconds;

TEST(LineAnnouncerTest, EachCompleteLineIsToldAsItArrives) {
    DisplayStore store;
    LineAnnouncer announcer(store);
    store.Append("teplota \xe8idlo");  // Windows-1250; not yet complete
    EXPECT_EQ(announcer.Announcement(milliseconds(0)), std::nullopt);
    store.Append(" 21\r\nvlhk");
    EXPECT_EQ(announcer.Announcement(milliseconds(10)), u"teplota čidlo 21");
    EXPECT_EQ(announcer.Announcement(milliseconds(400)), std::nullopt);  // nothing new
    store.Append("ost 40\r\n");
    EXPECT_EQ(announcer.Announcement(milliseconds(800)), u"vlhkost 40");
}

// Lines faster than a reader can speak are held until the interval ends and told as one summary.
TEST(LineAnnouncerTest, AFloodIsToldAsAFewSummaries) {
    DisplayStore store;
    LineAnnouncer announcer(store);
    int told = 0;
    std::u16string lastSaid;
    // 10,000 lines over one second, a call after each as the window makes them.
    for (int i = 0; i < 10000; ++i) {
        store.Append("line " + std::to_string(i) + "\r\n");
        if (auto said = announcer.Announcement(milliseconds(i / 10))) {
            ++told;
            lastSaid = *said;
        }
    }
    EXPECT_LE(told, 1000 / LineAnnouncer::kInterval.count() + 1);
    EXPECT_GE(told, 2);
    // The tick after the last interval tells the rest.
    const auto rest = announcer.Announcement(milliseconds(2000));
    ASSERT_TRUE(rest.has_value());
    EXPECT_NE(rest->find(u"nových řádků"), std::u16string::npos);
    EXPECT_EQ(announcer.Announcement(milliseconds(3000)), std::nullopt);
}

TEST(LineAnnouncerTest, ALongLineIsToldShortAndAClearStartsOver) {
    DisplayStore store;
    LineAnnouncer announcer(store);
    store.Append(std::string(5000, 'x') + "\r\n");
    EXPECT_EQ(announcer.Announcement(milliseconds(0)),
              std::u16string(LineAnnouncer::kMaxLineText, u'x'));
    store.Append("a\r\nb\r\n");
    store.Assign(" ");  // cleared before those were told
    announcer.StartFromNow();
    EXPECT_EQ(announcer.Announcement(milliseconds(1000)), std::nullopt);
    store.Append("c\r\n");
    EXPECT_EQ(announcer.Announcement(milliseconds(2000)), u" c");
}

TEST(LineAnnouncerTest, SummariesInCzech) {
    EXPECT_EQ(LineAnnouncer::Summary(1), u"1 nový řádek");
    EXPECT_EQ(LineAnnouncer::Summary(3), u"3 nové řádky");
    EXPECT_EQ(LineAnnouncer::Summary(5), u"5 nových řádků");
    EXPECT_EQ(LineAnnouncer::Summary(120), u"120 nových řádků");
}

}  // namespace
}  // namespace korvel::core
